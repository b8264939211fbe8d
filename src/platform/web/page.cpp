// The intro on a web page: a virtual PC whose screen is the page's canvas,
// whose keyboard is the page's key events and whose retrace runs on the
// page's clock. The browser owns the event loop, so the machine sleeps
// through Asyncify while it waits for a retrace.
#include <emscripten.h>

#include <cstdint>

#include "assets/advert.hpp"
#include "assets/rules.hpp"
#include "assets/scroll_text.hpp"
#include "platform/keyboard/scan_codes.hpp"
#include "platform/pc.hpp"
#include "platform/virtual_pc/machine.hpp"
#include "platform/web/page_clock.hpp"
#include "preview/preview.hpp"

namespace platform::web {

namespace {

// Puts the RGBA picture on the page's canvas and tells the page which frame
// it shows, and that the canvas holds a new picture (the page copies it on to
// the enlarged view). The ImageData lies over the module's memory and is made
// once, again only if that memory was replaced.
EM_JS(void, show_on_canvas, (const std::uint8_t* rgba, int frames_presented), {
    let screen = Module["phosphorScreen"];
    if (!screen || screen.pixels.buffer !== HEAPU8.buffer) {
        const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, 320 * 200 * 4);
        screen = Module["phosphorScreen"] = {
            pixels : pixels,
            image : new ImageData(pixels, 320, 200),
            context : Module["canvas"].getContext("2d")
        };
    }
    screen.context.putImageData(screen.image, 0, 0);
    Module["framesPresented"] = frames_presented;
    Module["screensDrawn"] = (Module["screensDrawn"] || 0) + 1;
});

EM_JS(double, page_now_ms, (), { return performance.now(); });

constexpr std::uint32_t opaque_black = 0xFF000000u;

// Mode 13h's screen as RGBA pixels: video memory through the DAC, as the
// VGA puts it out.
[[gnu::noinline]] void screen_rgba(const virtual_pc::Machine& machine, std::uint32_t* rgba) {
    std::uint32_t colours[dac_entries];
    const std::uint8_t* const dac = machine.dac();
    for (int i = 0; i < dac_entries; ++i) {
        // Memory is little-endian: red is the first byte of a pixel.
        colours[i] = opaque_black | std::uint32_t(pc::dac_to_8bit(dac[3 * i + 2])) << 16 |
                     std::uint32_t(pc::dac_to_8bit(dac[3 * i + 1])) << 8 | pc::dac_to_8bit(dac[3 * i]);
    }
    const std::uint8_t* const vram = machine.video_memory();
    for (int i = 0; i < screen_bytes; ++i) rgba[i] = colours[vram[i]];
}

// The monitor: it shows video memory through the DAC, as the VGA puts it
// out. The browser paints the canvas only while the program sleeps, so the
// picture is drawn once before each sleep, and only if video memory, the DAC
// or the mode changed since the last one: once a frame, with what the screen
// shows while the program waits for the next retrace.
class Monitor final : public virtual_pc::Observer {
public:
    explicit Monitor(virtual_pc::Machine& machine) : machine_(machine) {}

    void start_run() {
        frames_presented_ = 0;
        changed_ = true;
    }

    void called(virtual_pc::Service service, std::uint32_t, bool) override {
        switch (service) {
            case virtual_pc::Service::copy_to_video_memory:
                ++frames_presented_;
                changed_ = true;
                break;
            case virtual_pc::Service::set_video_mode:
            case virtual_pc::Service::load_palette:
                changed_ = true;
                break;
            default:
                break;
        }
    }

    // Draws the screen if it changed: the browser is about to paint.
    void show_if_changed() {
        if (!changed_) return;
        changed_ = false;
        // The text mode's cleared screen is black; this page draws no text.
        if (machine_.mode() != VideoMode::graphics_320x200) {
            for (std::uint32_t& pixel : rgba_) pixel = opaque_black;
        } else {
            screen_rgba(machine_, rgba_);
        }
        show_on_canvas(reinterpret_cast<const std::uint8_t*>(rgba_), int(frames_presented_));
    }

private:
    virtual_pc::Machine& machine_;
    std::uint32_t frames_presented_ = 0;
    bool changed_ = true;
    std::uint32_t rgba_[screen_bytes] = {};
};

// The page's link preview of the advert this module carries, drawn from
// the frame a run of the intro presents as the capture tool records it: on
// a machine of its own, whose time passes only while the program waits, so
// the run never sleeps and lasts only as long as its computing. Esc at the
// poll after that frame ends the run, as a key would.
class PreviewTap final : public virtual_pc::Observer {
public:
    explicit PreviewTap(virtual_pc::Machine& machine) : machine_(machine) {}

    void called(virtual_pc::Service service, std::uint32_t, bool) override {
        if (service != virtual_pc::Service::copy_to_video_memory || ++frames_ != preview::frame) return;
        screen_rgba(machine_, screen_);
        preview::draw_link_preview(screen_, rgba);
        drawn = true;
        // The next poll of the keyboard, the one ending this frame, reads it.
        machine_.receive_scan_code(pc::esc_make_code);
    }

    bool drawn = false;
    std::uint32_t rgba[preview::width * preview::height];

private:
    virtual_pc::Machine& machine_;
    std::uint64_t frames_ = 0;
    std::uint32_t screen_[screen_bytes];
};

// Hands the page the link preview as an ImageData of its own.
EM_JS(void, hand_over_preview, (const std::uint32_t* rgba, int width, int height), {
    Module["linkPreview"] = new ImageData(new Uint8ClampedArray(HEAPU8.subarray(rgba, rgba + width * height * 4)), width, height);
});

class BrowserTimers final : public PageTimers {
public:
    double now_ms() override { return page_now_ms(); }
    void sleep_ms(std::uint32_t ms) override {
        if (monitor) monitor->show_if_changed();
        emscripten_sleep(ms);
    }

    Monitor* monitor = nullptr;
};

struct Page {
    BrowserTimers timers;
    PageClock clock{timers};
    virtual_pc::Machine machine{&clock};
    Monitor monitor{machine};
};

Page* page = nullptr;

// The board's name as a C string for the page's caption: the message's
// characters are plain ASCII.
char board_name_text[assets::scroll_text_bytes + 1] = {};

Page& the_page() {
    if (!page) {
        page = new Page;
        page->machine.set_observer(&page->monitor);
        page->timers.monitor = &page->monitor;
    }
    return *page;
}

void send(const keyboard::ScanBytes& scan) {
    for (std::uint8_t i = 0; i < scan.length; ++i) the_page().machine.receive_scan_code(scan.bytes[i]);
}

}  // namespace

}  // namespace platform::web

extern "C" {

// Runs the intro from a fresh load until it ends; returns its exit code.
// The call goes on across the page's event loop: the page awaits it.
EMSCRIPTEN_KEEPALIVE int phosphor_run() {
    using namespace platform::web;
    Page& page = the_page();
    page.monitor.start_run();
    const int exit_code = platform::virtual_pc::run_intro(page.machine);
    // The run ends in the text mode: the screen the page leaves behind.
    page.monitor.show_if_changed();
    return exit_code;
}

// A key went down (or repeated) or came up; usage is its USB HID usage.
EMSCRIPTEN_KEEPALIVE void phosphor_key(int usage, int pressed) {
    using namespace platform;
    const auto id = std::uint32_t(usage);
    web::send(pressed ? keyboard::press_bytes(id) : keyboard::release_bytes(id));
}

// Draws the link preview (Module.linkPreview) from a run of the intro of its
// own; false if the intro ended before the frame it shows. Not while
// phosphor_run runs: the intro is one program, and both runs would share it.
EMSCRIPTEN_KEEPALIVE int phosphor_link_preview() {
    using namespace platform;
    struct Run {
        virtual_pc::Machine machine;
        web::PreviewTap tap{machine};
    };
    // It holds a few screens: off the stack.
    auto* const run = new Run;
    run->machine.set_observer(&run->tap);
    virtual_pc::run_intro(run->machine);
    const bool drawn = run->tap.drawn;
    if (drawn) web::hand_over_preview(run->tap.rgba, preview::width, preview::height);
    delete run;
    return drawn;
}

// The board's name from the message the intro types (the built-in advert's),
// for the page's caption.
EMSCRIPTEN_KEEPALIVE const char* phosphor_board_name() {
    using namespace platform::web;
    const assets::BoardName board = assets::board_name(assets::tables_of_block(assets::builtin_block).scroll_text);
    for (int i = 0; i < board.length; ++i) board_name_text[i] = char(board.text[i]);
    board_name_text[board.length] = '\0';
    return board_name_text;
}

}
