// The virtual PC on a web page: its monitor is the page's canvas, and it
// sleeps on the page's timers, so that the browser keeps its event loop
// (the machine sleeps through Asyncify while it waits for a retrace).
#pragma once

#include <cstdint>

#include "platform/platform.hpp"
#include "platforms/virtual_pc/machine.hpp"
#include "platforms/web/page_clock.hpp"

namespace web {

// Mode 13h's screen as RGBA pixels: video memory through the DAC, as the
// VGA puts it out.
void screen_rgba(const virtual_pc::Machine& machine, std::uint32_t* rgba);

// The monitor: it shows video memory through the DAC, as the VGA puts it
// out. The browser paints the canvas only while the program sleeps, so the
// picture is drawn once before each sleep, and only if video memory, the DAC
// or the mode changed since the last one: once a frame, with what the screen
// shows while the program waits for the next retrace. The page reads
// Module.framesPresented and Module.screensDrawn.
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

    // Draws the screen on the canvas if it changed: the browser is about to
    // paint.
    void show_if_changed();

private:
    virtual_pc::Machine& machine_;
    std::uint32_t frames_presented_ = 0;
    bool changed_ = true;
    std::uint32_t rgba_[platform::screen_bytes] = {};
};

// The page's clock (performance.now()) and its sleep, which shows the
// monitor's picture first.
class BrowserTimers final : public PageTimers {
public:
    double now_ms() override;
    void sleep_ms(std::uint32_t ms) override;

    Monitor* monitor = nullptr;
};

// Hands the page a picture of width x height RGBA pixels as an ImageData
// of its own, Module.linkPreview.
void hand_over_preview(const std::uint32_t* rgba, int width, int height);

}  // namespace web
