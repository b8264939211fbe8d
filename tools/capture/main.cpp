// phosphor-capture: records the intro's frames from the virtual PC.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tool.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return capture::run(arguments, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
