// The intro's screen in an SDL2 window: the virtual PC's monitor and
// keyboard on a desktop. Nothing of SDL shows through this header.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "platforms/sdl/layout.hpp"
#include "platforms/sdl/scan_out.hpp"
#include "platforms/virtual_pc/machine.hpp"

namespace sdl {

struct WindowSettings {
    bool fullscreen = false;   // full screen once the picture first shows
    std::optional<Size> size;  // without: default_window_size of the desktop
    bool integer = false;      // integer_picture_rect, not picture_rect
    // The window's title; while paused it says so after it.
    std::string title = "Phosphor";
    // The window's icon, icon_size x icon_size pixels of red, green, blue
    // and alpha bytes, rows top first; none when null.
    const std::uint8_t* icon_rgba = nullptr;
    int icon_size = 0;
};

// How a run went, for the tests and for anyone curious.
struct Statistics {
    std::atomic<std::uint64_t> frames_presented{0};
    std::atomic<std::int64_t> first_present_ns{0};
    std::atomic<std::int64_t> last_present_ns{0};
    std::uint64_t frames_shown = 0;
    std::int64_t first_shown_ns = 0;  // CLOCK_MONOTONIC
    double paused_seconds = 0;

    // "frames_presented=... seconds=... rate=..." on one line; the rate
    // counts only the time the intro's clock ran.
    std::string line() const;
};

// No window can be had: SDL's reason, or that there is no display.
class CannotOpen : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
};

// Opens the window, runs `run_intro` (the intro on `machine`, whose clock is
// `clock`) on a thread of its own and shows each frame it presents, until it
// ends; returns what `run_intro` returned. The window shows while the card
// is in the graphics mode. Every key reaches the machine's keyboard as the
// PC's scan codes but the player's own (keys.hpp): full screen, pause (which
// holds `clock`) and screenshot, which calls `screenshot` with the frame on
// screen. Closing the window is Esc. Throws CannotOpen before the intro
// starts.
int play(virtual_pc::Machine& machine, virtual_pc::HostClock& clock, const WindowSettings& settings,
         const std::function<int()>& run_intro, const std::function<void(const ScanOut&)>& screenshot,
         Statistics& statistics);

}  // namespace sdl
