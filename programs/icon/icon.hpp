// phosphor-icon SIZE FILE as a function, for the thin main.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace icon {

inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;
inline constexpr int exit_usage = 2;

// Writes the desktop icon (host/drawing) as a SIZE x SIZE PNG to FILE.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace icon
