// phosphor-preview: the web page's link preview, cut at build time.
#include <iostream>
#include <string>
#include <vector>

#include "programs/preview/preview.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return preview::run(arguments, std::cout, std::cerr);
}
