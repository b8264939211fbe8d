// phosphor-preview FRAME.raw FILE.png as a function, for the thin main.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace preview {

// Writes the web page's link preview (host/drawing) of the frame in
// FRAME.raw, one record of phosphor-capture --dump, to FILE.png; exits as
// every host program does (arguments::Fault).
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace preview
