// What the desktop player is asked to do, read from its command line.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/arguments/arguments.hpp"
#include "platforms/sdl/layout.hpp"

namespace player {

// --scale N makes the window N times 320 x 240.
inline constexpr int max_window_scale = 16;
// --window sizes, in the desktop's units: from the window's smallest
// (sdl::min_window_width x sdl::min_window_height).
inline constexpr int max_window_side = 16384;

enum class PlayerAction { play, help, version };

struct PlayerOptions {
    PlayerAction action = PlayerAction::play;
    bool fullscreen = false;
    std::optional<sdl::Size> window;  // from --window or --scale
    bool integer = false;
    std::optional<std::string> advert_file;
    bool operator==(const PlayerOptions&) const = default;
};

// The arguments after the program's name. Throws an arguments::Fault of the
// command line for anything malformed; the advert file is only read later.
PlayerOptions parse_player_arguments(const std::vector<std::string>& arguments);

// The options, each once (arguments::Option), and the help written from them.
std::span<const arguments::Option> options();

extern const char* const player_usage_line;
std::string player_help_text();

}  // namespace player
