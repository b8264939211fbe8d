// The options of a host program's command line, one at a time: "--name=value"
// splits at its first '=', and an option that needs a value without one
// takes the next argument. `Error` is the program's own usage error, made
// from one line of text, which names an argument as shown() writes it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace arguments {

// Text from the command line as a message shows it: bytes a terminal would
// act on (control bytes, DEL) as \xNN, so that a message stays one line.
// Text that holds none comes back unchanged.
inline std::string shown(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
            continue;
        }
        constexpr char hex[] = "0123456789ABCDEF";
        out += "\\x";
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }
    return out;
}

template <class Error>
class Arguments {
   public:
    explicit Arguments(const std::vector<std::string>& all) : all_(all) {}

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
        if (next_ >= all_.size()) throw Error(shown(name_) + " needs a value");
        return all_[next_++];
    }
    // For an option that is a switch: "NAME takes no value" when it has one.
    void no_value() const {
        if (inline_value_) throw Error(shown(name_) + " takes no value");
    }

   private:
    const std::vector<std::string>& all_;
    std::size_t next_ = 0;
    std::string name_;
    std::optional<std::string> inline_value_;
};

}  // namespace arguments
