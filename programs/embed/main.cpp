// phosphor-embed: the built-in data, from its editable sources.
#include <iostream>
#include <string>
#include <vector>

#include "programs/embed/embed.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return embed::run(arguments, std::cout, std::cerr);
}
