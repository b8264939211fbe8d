// phosphor-icon: the desktop icon, drawn at build time.
#include <iostream>
#include <string>
#include <vector>

#include "programs/icon/icon.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return icon::run(arguments, std::cout, std::cerr);
}
