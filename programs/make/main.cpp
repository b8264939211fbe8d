// phosphor-make: the intro with another advert, for DOS, the web and the
// desktop player.
#include <iostream>
#include <string>
#include <vector>

#include "programs/make/carried.hpp"
#include "programs/make/maker.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return make::run(arguments, std::cout, std::cerr, make::carried_files());
}
