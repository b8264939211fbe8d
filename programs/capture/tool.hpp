// phosphor-capture as a function, for the thin main and for the tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace capture {

// Runs the tool on the arguments after the program name. Help and version go
// to out, errors and notes to err; a progress bar too when show_progress.
// Exits with arguments::exit_success, exit_failure, exit_usage, or
// interrupted_exit(N) when stopped by signal N.
// A run is all or nothing: its outputs appear only once all are complete.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool show_progress);

}  // namespace capture
