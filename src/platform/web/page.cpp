// The intro on a web page: a virtual PC whose screen is the page's canvas,
// whose keyboard is the page's key events and whose retrace runs on the
// page's clock. The browser owns the event loop, so the machine sleeps
// through Asyncify while it waits for a retrace.
#include <emscripten.h>

#include <cstdint>

#include "platform/keyboard/scan_codes.hpp"
#include "platform/virtual_pc/machine.hpp"
#include "platform/web/page_clock.hpp"

namespace platform::web {

namespace {

// Puts the RGBA picture on the page's canvas through an ImageData laid over
// the module's memory, and tells the page which frame it shows.
EM_JS(void, show_on_canvas, (const std::uint8_t* rgba, int frames_presented), {
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, 320 * 200 * 4);
    Module["canvas"].getContext("2d").putImageData(new ImageData(pixels, 320, 200), 0, 0);
    Module["framesPresented"] = frames_presented;
});

EM_JS(double, page_now_ms, (), { return performance.now(); });

class BrowserTimers final : public PageTimers {
public:
    double now_ms() override { return page_now_ms(); }
    void sleep_ms(std::uint32_t ms) override { emscripten_sleep(ms); }
};

// The monitor: whenever video memory, the DAC or the mode changes, the
// canvas shows the screen as the VGA would put it out.
class Monitor final : public virtual_pc::Observer {
public:
    explicit Monitor(virtual_pc::Machine& machine) : machine_(machine) {}

    void start_run() { frames_presented_ = 0; }

    void called(virtual_pc::Service service, std::uint32_t, bool) override {
        switch (service) {
            case virtual_pc::Service::copy_to_video_memory:
                ++frames_presented_;
                show();
                break;
            case virtual_pc::Service::set_video_mode:
            case virtual_pc::Service::load_palette:
                show();
                break;
            default:
                break;
        }
    }

private:
    void show() {
        const std::uint8_t* const vram = machine_.video_memory();
        const std::uint8_t* const dac = machine_.dac();
        const bool graphics = machine_.mode() == VideoMode::graphics_320x200;
        for (int i = 0; i < screen_bytes; ++i) {
            // The text mode's cleared screen is black; this page draws no text.
            const std::uint8_t* const entry = dac + 3 * (graphics ? vram[i] : 0);
            for (int c = 0; c < 3; ++c) {
                const std::uint8_t six = graphics ? entry[c] : 0;
                // The DAC's 6 bits spread over 8, so that 63 is full intensity.
                rgba_[4 * i + c] = std::uint8_t(six << 2 | six >> 4);
            }
            rgba_[4 * i + 3] = 0xFF;
        }
        show_on_canvas(rgba_, int(frames_presented_));
    }

    virtual_pc::Machine& machine_;
    std::uint32_t frames_presented_ = 0;
    std::uint8_t rgba_[4 * screen_bytes] = {};
};

struct Page {
    BrowserTimers timers;
    PageClock clock{timers};
    virtual_pc::Machine machine{&clock};
    Monitor monitor{machine};
};

Page* page = nullptr;

Page& the_page() {
    if (!page) {
        page = new Page;
        page->machine.set_observer(&page->monitor);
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
    return platform::virtual_pc::run_intro(page.machine);
}

// A key went down (or repeated) or came up; usage is its USB HID usage.
EMSCRIPTEN_KEEPALIVE void phosphor_key(int usage, int pressed) {
    using namespace platform;
    const auto id = std::uint32_t(usage);
    web::send(pressed ? keyboard::press_bytes(id) : keyboard::release_bytes(id));
}

}
