// phosphor-embed as a function, for the thin main: the build's step that
// turns the editable sources of the built-in data into what the programs
// carry (embed.cpp says how).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace embed {

inline constexpr int exit_success = 0;
inline constexpr int exit_not_found = 1;  // find: no whole advert in the file
inline constexpr int exit_usage = 2;      // a bad command line, or a source that breaks a rule: nothing written

// Runs the tool on the arguments after the program name: find's answer to
// out, every fault to err as one line.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace embed
