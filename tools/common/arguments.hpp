// The options of a host program's command line, one at a time: "--name=value"
// splits at its first '=', and an option that needs a value without one
// takes the next argument. `Error` is the program's own usage error, made
// from one line of text; `shown` writes a name as that line shows it (its
// control bytes spelled out, so that it stays one line). Host only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace command_line {

template <class Error>
class Arguments {
   public:
    using Shown = std::string (*)(const std::string&);
    Arguments(const std::vector<std::string>& all, Shown shown) : all_(all), shown_(shown) {}

    // Moves to the next argument; false after the last.
    bool next() {
        if (next_ >= all_.size()) return false;
        name_ = all_[next_++];
        inline_value_.reset();
        if (name_.rfind("--", 0) == 0) {
            const std::string::size_type equals = name_.find('=');
            if (equals != std::string::npos) {
                inline_value_ = name_.substr(equals + 1);
                name_.erase(equals);
            }
        }
        return true;
    }
    // The argument, or an option's name without its "=value".
    const std::string& name() const { return name_; }
    // The option's value: after its '=', else the next argument
    // ("NAME needs a value" when there is none).
    std::string value() {
        if (inline_value_) return *inline_value_;
        if (next_ >= all_.size()) throw Error(shown_(name_) + " needs a value");
        return all_[next_++];
    }
    // For an option that is a switch: "NAME takes no value" when it has one.
    void no_value() const {
        if (inline_value_) throw Error(shown_(name_) + " takes no value");
    }

   private:
    const std::vector<std::string>& all_;
    Shown shown_;
    std::size_t next_ = 0;
    std::string name_;
    std::optional<std::string> inline_value_;
};

}  // namespace command_line
