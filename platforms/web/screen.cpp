#include "platforms/web/screen.hpp"

#include <emscripten.h>

#include <cstddef>

#include "platform/pc.hpp"

namespace web {

namespace {

// Tells the page that the screen changed and which frame it shows: the
// page has it drawn (phosphor_draw_view) when it next paints.
// The JavaScript inside EM_JS stays as written: the C++ layout would
// split its operators (!== into != =).
// clang-format off
EM_JS(void, screen_changed, (int frames_presented), {
    Module["framesPresented"] = frames_presented;
    Module["screensDrawn"] = (Module["screensDrawn"] || 0) + 1;
});

// Puts a picture of the canvas's own size on it. The ImageData lies over the
// module's memory and is made again only when the picture moved or the
// memory was replaced.
EM_JS(void, put_on_canvas, (const std::uint8_t* rgba, int width, int height), {
    const canvas = Module["canvas"];
    if (canvas.width !== width || canvas.height !== height) return;
    let put = Module["phosphorPut"];
    if (!put || put.rgba !== rgba || put.image.width !== width || put.image.height !== height ||
        put.image.data.buffer !== HEAPU8.buffer) {
        put = Module["phosphorPut"] = {
            rgba : rgba,
            image : new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height),
            context : canvas.getContext("2d")
        };
    }
    put.context.putImageData(put.image, 0, 0);
});

EM_JS(double, page_now_ms, (), { return performance.now(); });

// Sleeps until the page's first paint at or after page time `ms`: the page
// calls Module.phosphorPaint() at every paint before it has the screen
// drawn, and once that time has come the call runs the module on to its
// next sleep.
EM_JS(void, sleep_until_paint, (double ms), {
    Asyncify.handleSleep(function(wake) {
        Module["phosphorPaint"] = function() {
            if (performance.now() < ms) return;
            Module["phosphorPaint"] = function() {};
            wake();
        };
    });
});

EM_JS(void, image_data_of_preview, (const std::uint32_t* rgba, int width, int height), {
    Module["linkPreview"] = new ImageData(new Uint8ClampedArray(HEAPU8.subarray(rgba, rgba + width * height * 4)), width, height);
});
// clang-format on

constexpr std::uint32_t opaque_black = 0xFF000000u;

// The DAC's colours as RGBA pixels, as the VGA puts them out.
void dac_rgba(const virtual_pc::Machine& machine, std::uint32_t* colours) {
    platform::pc::dac_colours(
        machine.dac(), [&](int entry, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
            // Memory is little-endian: red is the first byte of a pixel.
            colours[entry] = opaque_black | std::uint32_t(blue) << 16 | std::uint32_t(green) << 8 | red;
        });
}

}  // namespace

[[gnu::noinline]] void screen_rgba(const virtual_pc::Machine& machine, std::uint32_t* rgba) {
    std::uint32_t colours[platform::dac_entries];
    dac_rgba(machine, colours);
    const std::uint8_t* const vram = machine.video_memory();
    for (int i = 0; i < platform::screen_bytes; ++i) rgba[i] = colours[vram[i]];
}

void Monitor::show_if_changed() {
    if (!changed_) return;
    changed_ = false;
    screen_changed(int(frames_presented_));
}

void View::draw(const virtual_pc::Machine& machine, int width, int height) {
    if (width < 1 || height < 1) return;
    if (machine.mode() != platform::VideoMode::graphics_320x200) {
        // The text mode's cleared screen is black; this page draws no text.
        for (std::uint32_t& colour : colours_) colour = opaque_black;
        indices_ = black_;
    } else {
        dac_rgba(machine, colours_);
        indices_ = machine.video_memory();
    }
    if (width == platform::screen_width && height == platform::screen_height) {
        // The screen as it is, for the browser to enlarge.
        for (int i = 0; i < platform::screen_bytes; ++i) screen_[i] = colours_[indices_[i]];
        put_on_canvas(reinterpret_cast<const std::uint8_t*>(screen_), width, height);
        return;
    }
    if (width != width_ || height != height_) resize(width, height);
    row_of_[0] = row_of_[1] = -1;
    std::uint32_t* out = pixels_;
    for (int y = 0; y < height; ++y, out += width) {
        const virtual_pc::Tap tap = down_[y];
        if (tap.weight)
            blend_rows(across(tap.first), across(tap.first + 1), tap.weight, out);
        else
            copy_row(across(tap.first), out);
    }
    put_on_canvas(reinterpret_cast<const std::uint8_t*>(pixels_), width, height);
}

void View::resize(int width, int height) {
    width_ = width;
    height_ = height;
    delete[] down_;
    down_ = new virtual_pc::Tap[std::size_t(height)];
    virtual_pc::sharp_taps(platform::screen_height, height, down_);
    // Across: the runs of output pixels of one source pixel's colour, in
    // order, then the output pixels where two neighbours meet. A source
    // pixel has one run; two neighbours meet in one blend, or in as many as
    // there are output pixels when the canvas is narrower than the screen
    // (and then there are as few runs).
    virtual_pc::Tap* const across = new virtual_pc::Tap[std::size_t(width)];
    virtual_pc::sharp_taps(platform::screen_width, width, across);
    pieces_ = 0;
    for (int o = 0; o < width; ++o) {
        const virtual_pc::Tap tap = across[o];
        if (tap.weight) continue;
        if (pieces_ > 0 && piece_[pieces_ - 1].first == tap.first)
            ++piece_[pieces_ - 1].count;
        else
            piece_[pieces_++] = {o, tap.first, 1};
    }
    runs_ = pieces_;
    for (int o = 0; o < width; ++o) {
        const virtual_pc::Tap tap = across[o];
        if (tap.weight) piece_[pieces_++] = {o, tap.first, tap.weight};
    }
    delete[] across;
    // A row's last four pixels may reach three pixels past its end.
    delete[] pixels_;
    pixels_ = new std::uint32_t[std::size_t(width) * std::size_t(height) + 3];
    delete[] rows_;
    rows_ = new std::uint32_t[2 * (std::size_t(width) + 3)];
}

// Source row y scaled across, kept for the output rows that take it: they
// ask for source rows in order, a row and the one below it at a time, so
// even and odd rows each keep a buffer.
const std::uint32_t* View::across(int y) {
    std::uint32_t* row = rows_ + std::size_t(y & 1) * (std::size_t(width_) + 3);
    if (row_of_[y & 1] == y) return row;
    row_of_[y & 1] = y;
    std::uint32_t line[platform::screen_width];
    const std::uint8_t* in = indices_ + y * platform::screen_width;
    for (int x = 0; x < platform::screen_width; ++x) line[x] = colours_[in[x]];
    // Each run in stores of four pixels that may reach into what comes after
    // it: the next run, or a blend, is written later.
    for (int i = 0; i < runs_; ++i) {
        const Piece run = piece_[i];
        const __m128i four = _mm_set1_epi32(int(line[run.first]));
        for (int k = 0; k < run.count; k += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + run.at + k), four);
    }
    for (int i = runs_; i < pieces_; ++i) {
        const Piece seam = piece_[i];
        row[seam.at] = virtual_pc::blend(line[seam.first], line[seam.first + 1], seam.count);
    }
    return row;
}

// A row copied sixteen bytes at a time, in the module: the library's copy of
// a block this long is a call out to the page's script. The last four
// pixels may reach three past the row, as blend_rows' do.
void View::copy_row(const std::uint32_t* from, std::uint32_t* out) const {
    for (int i = 0; i < width_; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
}

// A row of blends of two rows by weight / 256, the desktop player's blend,
// four pixels at a time: the last four may reach three pixels past the row,
// into the next row (made after it) or the slack.
void View::blend_rows(const std::uint32_t* a, const std::uint32_t* b, int weight, std::uint32_t* out) const {
    const __m128i keep = _mm_set1_epi16(short(256 - weight));
    const __m128i take = _mm_set1_epi16(short(weight));
    for (int i = 0; i < width_; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         virtual_pc::blend_four(a + i, b + i, keep, take));
}

double BrowserTimers::now_ms() { return page_now_ms(); }

void BrowserTimers::sleep_until_ms(double ms) {
    if (monitor) monitor->show_if_changed();
    sleep_until_paint(ms);
}

void hand_over_preview(const std::uint32_t* rgba, int width, int height) {
    image_data_of_preview(rgba, width, height);
}

}  // namespace web
