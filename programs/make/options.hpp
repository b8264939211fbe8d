// What phosphor-make is asked to do, read from its command line.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/tint.hpp"
#include "host/arguments/arguments.hpp"
#include "host/logo/logo.hpp"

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
    bool classic = false;  // also the built-in message's page roles
    std::string out_dir;   // empty when only --template is asked for

    // The picture side: a logo of any size fitted into the picture, the
    // font strips drawn in any two colours, the window's tint, and the
    // advert's template for a paint program.
    std::optional<std::string> logo_file;  // instead of --picture: the logo over the built-in strips
    std::optional<std::string> font_file;  // the strips of the picture (built-in or --picture's) without it
    logo::Options fitting;                 // --background, --dither, --no-squash
    bool background_given = false;
    bool dither_given = false;
    assets::Tint tint = assets::red_tint;     // --tint
    std::optional<std::string> template_dir;  // --template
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
