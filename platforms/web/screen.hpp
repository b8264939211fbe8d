// The virtual PC on a web page: its monitor is the page's canvas, and it
// sleeps until the page's paints, so that the browser keeps its event loop
// (the machine sleeps through Asyncify while it waits for a retrace).
#pragma once

#include <cstdint>

#include "platform/platform.hpp"
#include "platforms/virtual_pc/machine.hpp"
#include "platforms/virtual_pc/sharp_scaler.hpp"
#include "platforms/web/page_clock.hpp"

namespace web {

// Mode 13h's screen as RGBA pixels: video memory through the DAC, as the
// VGA puts it out.
void screen_rgba(const virtual_pc::Machine& machine, std::uint32_t* rgba);

// The monitor: it shows video memory through the DAC, as the VGA puts it
// out. The browser paints only while the program sleeps, so the screen is
// what the program left before its last sleep: once a frame, what it shows
// while the program waits for the next retrace. The monitor tells the page
// before each sleep whether that changed (video memory, the DAC or the
// mode), and the page has it drawn (View) when it paints, at most once a
// paint. The page reads Module.framesPresented and Module.screensDrawn.
class Monitor final : public virtual_pc::Observer {
   public:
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
            case virtual_pc::Service::load_palette: changed_ = true; break;
            default: break;
        }
    }

    // Tells the page if the screen changed: the browser is about to paint.
    void show_if_changed();

   private:
    std::uint32_t frames_presented_ = 0;
    bool changed_ = true;
};

// The screen drawn into the page's canvas: as it is into a canvas of its
// own size, which the browser enlarges; into any other, sharply scaled as
// the desktop player scales it (its taps and blends): every source pixel
// the same size, only the seams between them blended, in a picture of the
// canvas's size in device pixels, which the browser then shows as it is.
// The browser takes the whole picture every frame, so all of it is drawn:
// each source row scaled across once, each output row a copy of one such
// row or a blend of two.
class View {
   public:
    void draw(const virtual_pc::Machine& machine, int width, int height);

   private:
    void resize(int width, int height);
    const std::uint32_t* across(int y);
    void copy_row(const std::uint32_t* from, std::uint32_t* out) const;
    void blend_rows(const std::uint32_t* a, const std::uint32_t* b, int weight, std::uint32_t* out) const;

    // From output pixel `at`: `count` pixels of source pixel `first` (a
    // run), or one blend of it and the next by weight `count` / 256.
    struct Piece {
        int at;
        int first;
        int count;
    };

    int width_ = 0;
    int height_ = 0;
    virtual_pc::Tap* down_ = nullptr;
    Piece piece_[2 * platform::screen_width];
    int pieces_ = 0;
    int runs_ = 0;
    std::uint32_t* pixels_ = nullptr;
    std::uint32_t* rows_ = nullptr;
    int row_of_[2] = {-1, -1};
    const std::uint8_t* indices_ = nullptr;
    std::uint32_t colours_[platform::dac_entries] = {};
    std::uint8_t black_[platform::screen_bytes] = {};
    std::uint32_t screen_[platform::screen_bytes] = {};
};

// The page's clock (performance.now()) and its sleep, which tells the page
// of a new screen first and then sleeps until the page's first paint at or
// after the moment (Module.phosphorPaint, which the page calls at every
// paint before it has the screen drawn).
class BrowserTimers final : public PageTimers {
   public:
    double now_ms() override;
    void sleep_until_ms(double ms) override;

    Monitor* monitor = nullptr;
};

// Hands the page a picture of width x height RGBA pixels as an ImageData
// of its own, Module.linkPreview.
void hand_over_preview(const std::uint32_t* rgba, int width, int height);

}  // namespace web
