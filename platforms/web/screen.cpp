#include "platforms/web/screen.hpp"

#include <emscripten.h>

#include "platform/pc.hpp"

namespace web {

namespace {

// Puts the RGBA picture on the page's canvas and tells the page which frame
// it shows, and that the canvas holds a new picture (the page copies it on to
// the enlarged view). The ImageData lies over the module's memory and is made
// once, again only if that memory was replaced.
EM_JS(void, show_on_canvas, (const std::uint8_t* rgba, int width, int height, int frames_presented), {
    let screen = Module["phosphorScreen"];
    if (!screen || screen.pixels.buffer !== HEAPU8.buffer) {
        const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
        screen = Module["phosphorScreen"] = {
            pixels : pixels,
            image : new ImageData(pixels, width, height),
            context : Module["canvas"].getContext("2d")
        };
    }
    screen.context.putImageData(screen.image, 0, 0);
    Module["framesPresented"] = frames_presented;
    Module["screensDrawn"] = (Module["screensDrawn"] || 0) + 1;
});

EM_JS(double, page_now_ms, (), { return performance.now(); });

EM_JS(void, image_data_of_preview, (const std::uint32_t* rgba, int width, int height), {
    Module["linkPreview"] = new ImageData(new Uint8ClampedArray(HEAPU8.subarray(rgba, rgba + width * height * 4)), width, height);
});

constexpr std::uint32_t opaque_black = 0xFF000000u;

}  // namespace

[[gnu::noinline]] void screen_rgba(const virtual_pc::Machine& machine, std::uint32_t* rgba) {
    std::uint32_t colours[platform::dac_entries];
    platform::pc::dac_colours(machine.dac(), [&](int entry, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        // Memory is little-endian: red is the first byte of a pixel.
        colours[entry] = opaque_black | std::uint32_t(blue) << 16 | std::uint32_t(green) << 8 | red;
    });
    const std::uint8_t* const vram = machine.video_memory();
    for (int i = 0; i < platform::screen_bytes; ++i) rgba[i] = colours[vram[i]];
}

void Monitor::show_if_changed() {
    if (!changed_) return;
    changed_ = false;
    // The text mode's cleared screen is black; this page draws no text.
    if (machine_.mode() != platform::VideoMode::graphics_320x200) {
        for (std::uint32_t& pixel : rgba_) pixel = opaque_black;
    } else {
        screen_rgba(machine_, rgba_);
    }
    show_on_canvas(reinterpret_cast<const std::uint8_t*>(rgba_), platform::screen_width, platform::screen_height,
                   int(frames_presented_));
}

double BrowserTimers::now_ms() { return page_now_ms(); }

void BrowserTimers::sleep_ms(std::uint32_t ms) {
    if (monitor) monitor->show_if_changed();
    emscripten_sleep(ms);
}

void hand_over_preview(const std::uint32_t* rgba, int width, int height) { image_data_of_preview(rgba, width, height); }

}  // namespace web
