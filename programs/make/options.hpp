// What phosphor-make is asked to do, read from its command line.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace make {

enum class Action { make, help, version };

struct Options {
    Action action = Action::make;
    std::optional<std::string> message_file;  // the built-in message without it
    std::optional<std::string> picture_file;  // the built-in picture and palette without it
    std::string name = "PHOSPHOR";            // the DOS base name, uppercase
    bool force = false;
    std::string out_dir;
};

// A command line that cannot be carried out; the message says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws UsageError for anything malformed; files are read later.
Options parse_arguments(const std::vector<std::string>& arguments);

// The DOS base name for NAME.COM (read_dos_name); throws UsageError.
std::string dos_name(const std::string& text);

extern const char* const usage_line;
std::string help_text();

}  // namespace make
