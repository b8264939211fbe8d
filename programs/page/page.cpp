// The intro on a web page: a virtual PC whose screen is the page's canvas,
// whose keyboard is the page's key events and whose retrace runs on the
// page's clock (platforms/web). The page calls the functions at the end.
#include <cstdint>

#include "host/drawing/preview.hpp"
#include "platform/keyboard/scan_codes.hpp"
#include "platform/pc.hpp"
#include "platforms/virtual_pc/machine.hpp"
#include "platforms/web/export.hpp"
#include "platforms/web/page_clock.hpp"
#include "platforms/web/screen.hpp"

namespace page {

namespace {

// The page's link preview of the advert this module carries, drawn from
// the frame a run of the intro presents as the capture tool records it: on
// a machine of its own, whose time passes only while the program waits, so
// the run never sleeps and lasts only as long as its computing. Esc at the
// poll after that frame ends the run, as a key would.
class PreviewTap final : public virtual_pc::Observer {
   public:
    explicit PreviewTap(virtual_pc::Machine& machine) : machine_(machine) {}

    void called(virtual_pc::Service service, std::uint32_t, bool) override {
        if (service != virtual_pc::Service::copy_to_video_memory || ++frames_ != drawing::preview_frame)
            return;
        web::screen_rgba(machine_, screen_);
        drawing::draw_link_preview(screen_, rgba);
        drawn = true;
        // The next poll of the keyboard, the one ending this frame, reads it.
        machine_.receive_scan_code(platform::pc::esc_make_code);
    }

    bool drawn = false;
    std::uint32_t rgba[drawing::preview_width * drawing::preview_height];

   private:
    virtual_pc::Machine& machine_;
    std::uint64_t frames_ = 0;
    std::uint32_t screen_[platform::screen_bytes];
};

struct Page {
    web::BrowserTimers timers;
    web::PageClock clock{timers};
    virtual_pc::Machine machine{&clock};
    web::Monitor monitor;
    web::View view;
};

Page* the_one_page = nullptr;

Page& the_page() {
    if (!the_one_page) {
        the_one_page = new Page;
        the_one_page->machine.set_observer(&the_one_page->monitor);
        the_one_page->timers.monitor = &the_one_page->monitor;
    }
    return *the_one_page;
}

void send(const platform::keyboard::ScanBytes& scan) {
    for (std::uint8_t i = 0; i < scan.length; ++i) the_page().machine.receive_scan_code(scan.bytes[i]);
}

}  // namespace

}  // namespace page

extern "C" {

// Runs the intro from a fresh load until it ends; returns its exit code.
// The call goes on across the page's event loop: the page awaits it.
PHOSPHOR_EXPORT int phosphor_run() {
    page::Page& page = page::the_page();
    page.monitor.start_run();
    const int exit_code = virtual_pc::run_intro(page.machine);
    // The run ends in the text mode: the screen the page leaves behind.
    page.monitor.show_if_changed();
    return exit_code;
}

// Draws the screen as it is now into the page's canvas of width x height
// pixels (see web::View). The page calls it when it paints, after a new
// screen; the program sleeps then, so the screen is the one it shows while
// it waits for the next retrace.
PHOSPHOR_EXPORT void phosphor_draw_view(int width, int height) {
    page::Page& page = page::the_page();
    page.view.draw(page.machine, width, height);
}

// A key went down (or repeated) or came up; usage is its USB HID usage.
PHOSPHOR_EXPORT void phosphor_key(int usage, int pressed) {
    using namespace platform;
    const auto id = std::uint32_t(usage);
    page::send(pressed ? keyboard::press_bytes(id) : keyboard::release_bytes(id));
}

// Draws the link preview (Module.linkPreview) from a run of the intro of its
// own; false if the intro ended before the frame it shows. Not while
// phosphor_run runs: the intro is one program, and both runs would share it.
PHOSPHOR_EXPORT int phosphor_link_preview() {
    struct Run {
        virtual_pc::Machine machine;
        page::PreviewTap tap{machine};
    };
    // It holds a few screens: off the stack.
    auto* const run = new Run;
    run->machine.set_observer(&run->tap);
    virtual_pc::run_intro(run->machine);
    const bool drawn = run->tap.drawn;
    if (drawn) web::hand_over_preview(run->tap.rgba, drawing::preview_width, drawing::preview_height);
    delete run;
    return drawn;
}
}
