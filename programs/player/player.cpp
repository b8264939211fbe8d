#include "programs/player/player.hpp"

#include <cstdlib>
#include <memory>

#include "assets/rules.hpp"
#include "host/advert/advert_file.hpp"
#include "host/advert/message_lines.hpp"
#include "host/arguments/arguments.hpp"
#include "host/drawing/icon.hpp"
#include "phosphor_version.hpp"
#include "platforms/sdl/window.hpp"
#include "platforms/virtual_pc/machine.hpp"
#include "programs/player/options.hpp"
#include "programs/player/screenshot.hpp"

namespace player {

namespace {

constexpr const char* program_name = "phosphor";
// The window's icon: the desktop icon's drawing of the logo's first letter,
// of the advert played, at the size window managers show in title bars and
// task switchers.
constexpr int window_icon_size = 64;

// F12: the frame on screen, saved beside the user's pictures; one line on
// err either way.
void save_frame(const sdl::ScanOut& scan_out, std::ostream& err) {
    if (scan_out.frame == 0 || scan_out.mode != platform::VideoMode::graphics_320x200) {
        err << program_name << ": no frame on screen to save yet\n" << std::flush;
        return;
    }
    try {
        const std::string path =
            save_screenshot(screenshot_directory(std::getenv), scan_out.frame, scan_out.vram, scan_out.dac);
        err << program_name << ": saved frame " << scan_out.frame << " as " << path << '\n' << std::flush;
    } catch (const arguments::Fault& fault) {
        arguments::report(err, program_name,
                          arguments::failure(std::string("cannot save the frame: ") + fault.what()));
    }
}

}  // namespace

std::string window_title(const std::uint8_t* scroll_text) {
    const assets::BoardName board = assets::board_name(scroll_text);
    if (board.length == 0) return "Phosphor";
    return advert::text_of_stored(board.text, std::size_t(board.length));
}

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    PlayerOptions options;
    try {
        options = parse_player_arguments(arguments);
    } catch (const arguments::Fault& fault) {
        return arguments::report(err, program_name, fault, player_usage_line);
    }
    if (options.action == PlayerAction::help) {
        out << player_help_text() << std::flush;
        return arguments::exit_success;
    }
    if (options.action == PlayerAction::version) {
        out << program_name << ' ' << phosphor::version << '\n' << std::flush;
        return arguments::exit_success;
    }
    // The advert is read and checked whole before a window opens: a file
    // that holds none is never played half-read.
    advert::Block advert;
    if (options.advert_file) {
        std::string error;
        // The file's name may hold any byte; the line stays one line.
        if (!advert::read_advert_file(*options.advert_file, advert, error))
            return arguments::report(err, program_name, arguments::refusal(error));
    }

    const char* stats_setting = std::getenv("PHOSPHOR_STATS");
    const bool print_statistics = stats_setting && stats_setting[0] == '1';

    const assets::Tables played =
        options.advert_file ? advert.tables() : assets::tables_of_block(assets::builtin_block);
    const drawing::RgbaImage icon = drawing::render_icon(window_icon_size, played);
    sdl::WindowSettings settings;
    settings.title = window_title(played.scroll_text);
    settings.fullscreen = options.fullscreen;
    settings.size = options.window;
    settings.integer = options.integer;
    settings.icon_rgba = icon.pixels.data();
    settings.icon_size = window_icon_size;

    virtual_pc::HostClock clock;
    // The machine holds all of conventional memory; keep it off the stack.
    const auto machine = std::make_unique<virtual_pc::Machine>(&clock);
    machine->echo_standard_output(1);
    sdl::Statistics statistics;
    int exit_code = arguments::exit_success;
    try {
        exit_code = sdl::play(
            *machine, clock, settings,
            [&] {
                return options.advert_file ? virtual_pc::run_intro(*machine, advert.tables())
                                           : virtual_pc::run_intro(*machine);
            },
            [&](const sdl::ScanOut& scan_out) { save_frame(scan_out, err); }, statistics);
    } catch (const sdl::CannotOpen& error) {
        // The platform's own fault, said as every host program says one.
        return arguments::report(err, program_name,
                                 arguments::failure(std::string("cannot open a window: ") + error.what()));
    }
    if (print_statistics) err << program_name << ": " << statistics.line() << '\n' << std::flush;
    return exit_code;
}

}  // namespace player
