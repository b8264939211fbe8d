// phosphor-make: the intro with another advert, for DOS, the web and the
// desktop player.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "host/output/process.hpp"
#include "programs/make/carried.hpp"
#include "programs/make/maker.hpp"

int main(int argc, char** argv) {
    output::open_standard_descriptors();
    output::catch_termination_signals();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int code =
        make::run(arguments, std::cout, std::cerr, make::carried_files(), ::isatty(STDERR_FILENO) == 1);
    // Whatever the run had made is gone; end as the signal asked.
    if (const int signal = output::termination_signal()) output::die_of(signal);
    return code;
}
