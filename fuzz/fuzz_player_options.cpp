// The desktop player's command line, built from the input: the arguments
// are the pieces between NUL bytes. parse_player_arguments either gives
// options within their limits, which the command line written back from
// them gives again, or throws one fault of the command line whose line is
// one line;
// nothing else escapes.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "contract.hpp"
#include "programs/player/options.hpp"

namespace {

void expect_within_limits(const player::PlayerOptions& options) {
    using fuzz::expect;
    if (options.window) {
        expect(options.window->width >= sdl::min_window_width &&
                   options.window->width <= player::max_window_side &&
                   options.window->height >= sdl::min_window_height &&
                   options.window->height <= player::max_window_side,
               "a window from 160x120 to 16384x16384");
    }
    expect(!options.advert_file || !options.advert_file->empty(), "an advert file's name is never empty");
    expect(!options.advert_file || options.advert_file->size() == 1 || (*options.advert_file)[0] != '-',
           "an advert file is never an option");
}

std::vector<std::string> written_back(const player::PlayerOptions& options) {
    if (options.action == player::PlayerAction::help) return {"--help"};
    if (options.action == player::PlayerAction::version) return {"--version"};
    std::vector<std::string> out;
    if (options.fullscreen) out.push_back("--fullscreen");
    if (options.window)
        out.push_back("--window=" + std::to_string(options.window->width) + "x" +
                      std::to_string(options.window->height));
    if (options.integer) out.push_back("--integer");
    if (options.advert_file) out.push_back(*options.advert_file);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // --help and --version end the reading: what came before is of no use.
    const auto same = [](const player::PlayerOptions& a, const player::PlayerOptions& b) {
        return a.action == player::PlayerAction::play ? a == b : a.action == b.action;
    };
    fuzz::expect_options_round_trip(fuzz::arguments_of(data, size), player::parse_player_arguments,
                                    expect_within_limits, written_back, same);
    return 0;
}
