// A host program's options, one table of them (name, value, help), and the
// reader of its command line that goes by the table: "--name=value" splits
// at its first '=', an option that takes a value without one takes the next
// argument, and a name the table lacks is refused. The program's --help is
// written from the same table (option_help), and a test holds its man page's
// OPTIONS to it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/arguments/fault.hpp"
#include "host/arguments/shown.hpp"

namespace arguments {

struct Option {
    const char* name;   // "--frames"
    const char* value;  // what it takes, as --help and the man page name it ("A-B"); "" for a switch
    // Its text in --help: the lines after the first each begun by '\n'. An
    // option without any (--help, --version) is listed with the others
    // like it on one line at the end.
    const char* help;
    const char* short_name = nullptr;  // "-q", or none
};

// The options' part of --help: each option's names and value, then its
// text from column `column` on (or one space after a longer label), each
// line of it so indented; then the options without text on one line.
inline std::string option_help(std::span<const Option> options, int column) {
    std::string text;
    std::string plain;
    const auto label_of = [](const Option& option) {
        std::string label =
            option.short_name ? std::string(option.short_name) + ", " + option.name : option.name;
        if (*option.value) label += std::string(" ") + option.value;
        return label;
    };
    for (const Option& option : options) {
        if (!*option.help) {
            plain += (plain.empty() ? "" : ", ") + label_of(option);
            continue;
        }
        std::string line = "  " + label_of(option);
        line += std::string(line.size() < std::size_t(column) ? std::size_t(column) - line.size() : 1, ' ');
        for (const char* c = option.help; *c; ++c) {
            line += *c;
            if (*c == '\n') line += std::string(std::size_t(column), ' ');
        }
        text += line + '\n';
    }
    if (!plain.empty()) text += "  " + plain + '\n';
    return text;
}

class Arguments {
   public:
    Arguments(const std::vector<std::string>& all, std::span<const Option> options)
        : all_(all), options_(options) {}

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
    // The argument, or an option's name as given, without its "=value".
    const std::string& name() const { return name_; }
    // The option of the table this argument names, or null for one that
    // names none: an operand, or '-' alone. A name that starts with '-' and
    // that the table lacks is refused: "unknown option 'NAME'".
    const Option* option() const {
        for (const Option& option : options_)
            if (name_ == option.name || (option.short_name && name_ == option.short_name)) return &option;
        if (name_.size() > 1 && name_[0] == '-') throw usage_fault("unknown option '" + shown(name_) + "'");
        return nullptr;
    }
    // The option's value: after its '=', else the next argument
    // ("NAME needs a value" when there is none).
    std::string value() {
        if (inline_value_) return *inline_value_;
        if (next_ >= all_.size()) throw usage_fault(shown(name_) + " needs a value");
        return all_[next_++];
    }
    // For an option that is a switch: "NAME takes no value" when it has one.
    void no_value() const {
        if (inline_value_) throw usage_fault(shown(name_) + " takes no value");
    }

   private:
    const std::vector<std::string>& all_;
    std::span<const Option> options_;
    std::size_t next_ = 0;
    std::string name_;
    std::optional<std::string> inline_value_;
};

}  // namespace arguments
