// phosphor-icon SIZE FILE as a function, for the thin main.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace icon {

// Writes the desktop icon (host/drawing) as a SIZE x SIZE PNG to FILE;
// exits as every host program does (arguments::Fault).
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace icon
