/*
 * Turns the player's command line into PlayerOptions and writes its help. One table of options
 * feeds both the argument reader and the help text. parse_player_arguments walks the arguments
 * once, sends counts and sizes through the small parsers here, and reports anything malformed by
 * throwing, so a caller receives either complete options or a fault. Limits shared with the window
 * come from the sdl layout constants.
 */
#include "programs/player/options.hpp"

#include <algorithm>
#include <cctype>

#include "host/arguments/arguments.hpp"

namespace player {

// Const objects are local to their file by default in C++; the extern declaration in the header is
// what lets player.cpp link to this one.
const char* const player_usage_line =
    "usage: phosphor [--fullscreen] [--window WxH | --scale N] [--integer]\n"
    "                [--help] [--version] [FILE]";

namespace {

// Where the options' help begins in --help.
constexpr int help_column = 19;

// Each option once: its name, what it takes and its help. The man page's
// OPTIONS name the same (a test holds them to this table).
constexpr arguments::Option option_table[] = {
    {"--fullscreen", "", "start in full screen"},
    {"--window", "WxH",
     "the window's size, from 160x120 (default: the largest\n"
     "whole multiple of 320x240 in 85 % of the desktop)"},
    {"--scale", "N", "a window N times 320x240 (1-16)"},
    {"--integer", "",
     "every pixel a whole number of screen pixels on each axis,\n"
     "as close to the 4:3 shape as whole numbers come, with\n"
     "black bars around and no blended rows or columns"},
    {"--help", "", "", "-h"},
    {"--version", "", ""},
};

}  // namespace

// The span refers to the static table itself, so it stays valid for the whole run.
std::span<const arguments::Option> options() { return option_table; }

// The raw strings are printed with their line breaks as typed. The break straight after the first
// opening parenthesis ends the usage line, and the option list comes from the table, so a new row
// there shows up here unaided.
std::string player_help_text() {
    return std::string(player_usage_line) + R"(

Plays the intro in a window, on a virtual PC at the VGA's own 70.086 frames
a second. FILE is an advert to play instead of the built-in one: a .advert
file, or any program (a .COM, this player) that carries an advert block.

)" + arguments::option_help(option_table, help_column) +
           R"(
Keys: Esc ends the intro; Alt+Enter or F11 full screen and back; Pause or
Alt+P stops the intro's clock and starts it again; F12 saves the frame on
screen as phosphor-NNNNN.png (NNNNN the frame) in $XDG_PICTURES_DIR/phosphor
or ~/Pictures/phosphor. Every other key reaches the intro's keyboard port.

PHOSPHOR_STATS=1 prints the frames presented and their rate at the end.

Exit status: 0 when the intro ends, 1 no window could be opened, 2 a bad
command line or an advert file that cannot be played.
)";
}

namespace {

using arguments::shown;

// A whole number from 1 to limit, or nothing; never wraps.
std::optional<int> parse_count(const std::string& text, int limit) {
    // Nine digits at most keeps stoi within a 32-bit int: 999999999 fits, so it cannot throw.
    // Digits only also rules out signs and spaces, while leading zeros pass: 007 is 7. The
    // unsigned char matters because isdigit is undefined for negative values.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    const int value = std::stoi(text);
    if (value < 1 || value > limit) return std::nullopt;
    return value;
}

// Splits at the first x of either case, so 960X720 gives 960 and 720. In 960x720x9 the second part
// is 720x9, which parse_count refuses. Without an x both numbers stay empty and the same fault
// covers it.
sdl::Size parse_window_size(const std::string& text) {
    const std::string::size_type x = text.find_first_of("xX");
    std::optional<int> width, height;
    if (x != std::string::npos) {
        width = parse_count(text.substr(0, x), max_window_side);
        height = parse_count(text.substr(x + 1), max_window_side);
    }
    if (!width || !height)
        throw arguments::usage_fault("window size '" + shown(text) + "' is not WxH, as in 960x720");
    // A zero or a side above max_window_side has already failed in parse_count; this catches
    // well-formed sizes such as 100x100. 160x120 itself passes.
    if (*width < sdl::min_window_width || *height < sdl::min_window_height)
        throw arguments::usage_fault("window size " + shown(text) +
                                     " is smaller than the smallest window, 160x120");
    return {*width, *height};
}

}  // namespace

PlayerOptions parse_player_arguments(const std::vector<std::string>& arguments) {
    PlayerOptions options;
    bool window_given = false;
    bool scale_given = false;
    // Arguments are taken in order and the first fault ends the reading.
    for (arguments::Arguments read(arguments, option_table); read.next();) {
        const arguments::Option* option = read.option();
        const std::string& given = read.name();
        // Called only in the branches whose option takes a value; a flag calls no_value instead.
        const auto value = [&] { return read.value(); };
        const auto flag = [&](bool& slot) {
            read.no_value();
            slot = true;
        };
        // Empty for an argument that is no option, which then falls through to the advert file
        // branches below. A new row in the table needs its own branch here, or it would be taken
        // for a file name.
        const std::string name = option ? option->name : "";

        if (name == "--help") {
            // Returns at once, so arguments after --help are not looked at, while a fault in an
            // earlier one has already been thrown.
            options.action = PlayerAction::help;
            return options;
        } else if (name == "--version") {
            options.action = PlayerAction::version;
            return options;
        } else if (name == "--fullscreen") {
            flag(options.fullscreen);
        } else if (name == "--integer") {
            flag(options.integer);
        } else if (name == "--window") {
            if (window_given) throw arguments::usage_fault("--window given twice");
            // Both options write options.window, so these two flags keep a later one from silently
            // replacing an earlier one, in either order.
            if (scale_given)
                throw arguments::usage_fault("--window and --scale both size the window: give one");
            window_given = true;
            options.window = parse_window_size(value());
        } else if (name == "--scale") {
            if (scale_given) throw arguments::usage_fault("--scale given twice");
            if (window_given)
                throw arguments::usage_fault("--window and --scale both size the window: give one");
            scale_given = true;
            const std::string text = value();
            const std::optional<int> scale = parse_count(text, max_window_scale);
            if (!scale)
                throw arguments::usage_fault("scale '" + shown(text) +
                                             "' is not a whole number from 1 to 16");
            // Scale 3 gives 960x720. The limit of 16 keeps the products small, at 5120x3840.
            options.window = sdl::Size{sdl::aspect_width * *scale, sdl::aspect_height * *scale};
        } else if (options.advert_file) {
            throw arguments::usage_fault("unexpected argument '" + shown(given) +
                                         "': one advert file at most");
        } else if (given.empty()) {
            // An empty name is refused here, before it could be stored as an advert file.
            throw arguments::usage_fault("the advert file's name is empty");
        } else {
            options.advert_file = given;
        }
    }
    return options;
}

}  // namespace player
