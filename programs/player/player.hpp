// The desktop player as a function, for the thin main and for the tests.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace player {

// The window's title: the board's name as the advert's message gives it
// (assets::board_name), "Phosphor" for a message without one.
std::string window_title(const std::uint8_t* scroll_text);

// Plays the intro in a window, as the arguments after the program name ask:
// help and version to out, every fault and note to err as one line. The
// intro's own exit code when it ran; else arguments::exit_failure when no
// window opens, arguments::exit_usage for a bad command line or an advert
// file that cannot be played.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace player
