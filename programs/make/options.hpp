// What phosphor-make is asked to do, read from its command line.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/arguments/arguments.hpp"

namespace make {

enum class Action { make, help, version };

struct Options {
    Action action = Action::make;
    std::optional<std::string> message_file;  // the built-in message without it
    std::optional<std::string> picture_file;  // the built-in picture and palette without it
    std::string name = "PHOSPHOR";            // the DOS base name, uppercase
    std::optional<std::string> board;         // the page's and FILE_ID.DIZ's; the message's without it
    std::optional<std::string> description;   // the page's; one naming the board without it
    bool credit = true;                       // the page's "made with Phosphor" link
    std::optional<std::string> diz_file;      // FILE_ID.DIZ as written; one made from the advert without it
    bool zip = false;                         // also NAME.ZIP
    bool video = false;                       // also NAME.mp4
    bool gif = false;                         // also NAME.gif
    bool force = false;
    bool classic = false;                     // also the built-in message's page roles
    std::string out_dir;
};

// Throws an arguments::Fault of the command line for anything malformed;
// files are read later.
Options parse_arguments(const std::vector<std::string>& arguments);

// The DOS base name for NAME.COM (advert::read_dos_name); refused as a fault
// of the command line otherwise.
std::string dos_name(const std::string& text);

// The options, each once (arguments::Option), and the help written from them.
std::span<const arguments::Option> options();
extern const char* const usage_line;
std::string help_text();

}  // namespace make
