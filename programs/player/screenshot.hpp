// F12: the frame on screen as the 320 x 200 indexed PNG that
// phosphor-capture --png writes of the same frame, byte for byte, saved
// beside the user's other pictures without ever replacing a file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/arguments/fault.hpp"

namespace player {

// The folder screenshots go into: phosphor in $XDG_PICTURES_DIR, else in
// the pictures folder that $XDG_CONFIG_HOME/user-dirs.dirs (by default
// ~/.config/user-dirs.dirs) names, else ~/Pictures/phosphor. `environment`
// reads a variable, null when unset. Empty when there is no home to go by.
std::string screenshot_directory(const std::function<const char*(const char*)>& environment);

// Writes frame `frame` (320 x 200 colour indices and its 768 DAC bytes) to
// `directory`/phosphor-NNNNN.png, NNNNN the frame number, making the folder
// and its parents if missing. A name already taken gets -2, -3 ... before
// .png. The file appears whole or not at all. Returns its path; throws
// arguments::failure naming what failed.
std::string save_screenshot(const std::string& directory, std::uint64_t frame, const std::uint8_t* pixels,
                            const std::uint8_t* dac);

}  // namespace player
