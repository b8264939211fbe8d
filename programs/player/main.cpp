// phosphor: the intro on a virtual PC, its screen in a window.
#include <iostream>
#include <string>
#include <vector>

#include "programs/player/player.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return player::run(arguments, std::cout, std::cerr);
}
