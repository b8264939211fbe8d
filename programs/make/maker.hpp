// phosphor-make as a function, for the thin main and for the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace make {

// A file the maker carries and writes out with the new advert in it.
struct CarriedFile {
    std::string name;
    const std::uint8_t* data;
    std::size_t size;
};

// What the maker puts the advert into: the built PHOSPHOR.COM and the web
// page's files (phosphor.wasm among them), as the build made them.
struct Carried {
    CarriedFile dos_program;
    std::vector<CarriedFile> web_page;
};

// Runs the tool on the arguments after the program name: help and version
// to out, every fault to err as one line. Exits with arguments::exit_success;
// exit_failure when the file system failed while DIR was made; exit_usage for
// a bad command line or a broken input, and then nothing is written.
// A progress bar shows on err while the GIF and the video are recorded
// when show_progress; stopped by a termination signal, it leaves nothing and
// returns arguments::interrupted_exit(N).
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
        const Carried& carried, bool show_progress = false);

}  // namespace make
