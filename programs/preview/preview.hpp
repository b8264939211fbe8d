// phosphor-preview FRAME.raw FILE.png as a function, for the thin main.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace preview {

inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;
inline constexpr int exit_usage = 2;

// Writes the web page's link preview (host/drawing) of the frame in
// FRAME.raw, one record of phosphor-capture --dump, to FILE.png.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace preview
