// phosphor-capture as a function, for the thin main and for the tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace capture {

inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;
inline constexpr int exit_usage = 2;
// Stopped by a termination signal, with nothing left behind.
inline constexpr int interrupted_exit(int signal) { return 128 + signal; }

// Runs the tool on the arguments after the program name. Help and version go
// to out, errors and notes to err; a progress bar too when show_progress.
// A run is all or nothing: its outputs appear only once all are complete.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool show_progress);

}  // namespace capture
