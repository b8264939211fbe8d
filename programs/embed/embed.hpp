// phosphor-embed as a function, for the thin main: the build's step that
// turns the editable sources of the built-in data into what the programs
// carry (embed.cpp says how).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace embed {

// Runs the tool on the arguments after the program name: find's answer to
// out, every fault to err as one line. Exits with arguments::exit_success;
// exit_failure when find finds no whole advert, or a file cannot be written;
// exit_usage for a bad command line or a source that breaks a rule, and then
// nothing is written.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace embed
