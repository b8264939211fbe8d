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
#include "platform/sdl/sharp_scaler.hpp"
#include "platform/virtual_pc/machine.hpp"
#include "platform/web/page_clock.hpp"
#include "preview/preview.hpp"

namespace platform::web {

namespace {

// Tells the page that the screen changed and which frame it shows: the
// page has it drawn (phosphor_draw_view) when it next paints.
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

constexpr std::uint32_t opaque_black = 0xFF000000u;

// The DAC's colours as RGBA pixels, as the VGA puts them out.
void dac_rgba(const virtual_pc::Machine& machine, std::uint32_t* colours) {
    const std::uint8_t* const dac = machine.dac();
    for (int i = 0; i < dac_entries; ++i) {
        // Memory is little-endian: red is the first byte of a pixel.
        colours[i] = opaque_black | std::uint32_t(pc::dac_to_8bit(dac[3 * i + 2])) << 16 |
                     std::uint32_t(pc::dac_to_8bit(dac[3 * i + 1])) << 8 | pc::dac_to_8bit(dac[3 * i]);
    }
}

// Mode 13h's screen as RGBA pixels: video memory through the DAC, as the
// VGA puts it out.
[[gnu::noinline]] void screen_rgba(const virtual_pc::Machine& machine, std::uint32_t* rgba) {
    std::uint32_t colours[dac_entries];
    dac_rgba(machine, colours);
    const std::uint8_t* const vram = machine.video_memory();
    for (int i = 0; i < screen_bytes; ++i) rgba[i] = colours[vram[i]];
}

// The monitor: it shows video memory through the DAC, as the VGA puts it
// out. The browser paints only while the program sleeps, so the screen is
// what the program left before its last sleep: once a frame, what it shows
// while the program waits for the next retrace. The monitor tells the page
// before each sleep whether that changed (video memory, the DAC or the
// mode), and the page has it drawn when it paints, at most once a paint.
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
            case virtual_pc::Service::load_palette:
                changed_ = true;
                break;
            default:
                break;
        }
    }

    // Tells the page if the screen changed: the browser is about to paint.
    void show_if_changed() {
        if (!changed_) return;
        changed_ = false;
        screen_changed(int(frames_presented_));
    }

private:
    std::uint32_t frames_presented_ = 0;
    bool changed_ = true;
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

// The screen drawn into the page's canvas: as it is into a canvas of its
// own size, which the browser enlarges; into any other, scaled as the
// desktop player scales it (its taps and blends): every source pixel the
// same size, only the seams between them blended, in a picture of the
// canvas's size in device pixels, which the browser then shows as it is.
// The browser takes the whole picture every frame, so all of it is drawn:
// each source row scaled across once, each output row a copy of one such
// row or a blend of two.
class View {
public:
    void draw(const virtual_pc::Machine& machine, int width, int height) {
        if (width < 1 || height < 1) return;
        if (machine.mode() != VideoMode::graphics_320x200) {
            // The text mode's cleared screen is black; this page draws no text.
            for (std::uint32_t& colour : colours_) colour = opaque_black;
            indices_ = black_;
        } else {
            dac_rgba(machine, colours_);
            indices_ = machine.video_memory();
        }
        if (width == screen_width && height == screen_height) {
            // The screen as it is, for the browser to enlarge.
            for (int i = 0; i < screen_bytes; ++i) screen_[i] = colours_[indices_[i]];
            put_on_canvas(reinterpret_cast<const std::uint8_t*>(screen_), width, height);
            return;
        }
        if (width != width_ || height != height_) resize(width, height);
        row_of_[0] = row_of_[1] = -1;
        std::uint32_t* out = pixels_;
        for (int y = 0; y < height; ++y, out += width) {
            const sdl::Tap tap = down_[y];
            if (tap.weight)
                blend_rows(across(tap.first), across(tap.first + 1), tap.weight, out);
            else
                copy_row(across(tap.first), out);
        }
        put_on_canvas(reinterpret_cast<const std::uint8_t*>(pixels_), width, height);
    }

private:
    void resize(int width, int height) {
        width_ = width;
        height_ = height;
        delete[] down_;
        down_ = new sdl::Tap[std::size_t(height)];
        sdl::sharp_taps(screen_height, height, down_);
        // Across: the runs of output pixels of one source pixel's colour,
        // in order, then the output pixels where two neighbours meet.
        // A source pixel has one run; two neighbours meet in one blend, or
        // in as many as there are output pixels when the canvas is narrower
        // than the screen (and then there are as few runs).
        sdl::Tap* const across = new sdl::Tap[std::size_t(width)];
        sdl::sharp_taps(screen_width, width, across);
        pieces_ = 0;
        for (int o = 0; o < width; ++o) {
            const sdl::Tap tap = across[o];
            if (tap.weight) continue;
            if (pieces_ > 0 && piece_[pieces_ - 1].first == tap.first)
                ++piece_[pieces_ - 1].count;
            else
                piece_[pieces_++] = {o, tap.first, 1};
        }
        runs_ = pieces_;
        for (int o = 0; o < width; ++o) {
            const sdl::Tap tap = across[o];
            if (tap.weight) piece_[pieces_++] = {o, tap.first, tap.weight};
        }
        delete[] across;
        // A row's last four pixels may reach three pixels past its end.
        delete[] pixels_;
        pixels_ = new std::uint32_t[std::size_t(width) * std::size_t(height) + 3];
        delete[] rows_;
        rows_ = new std::uint32_t[2 * (std::size_t(width) + 3)];
    }

    // Source row y scaled across, kept for the output rows that take it:
    // they ask for source rows in order, a row and the one below it at a
    // time, so even and odd rows each keep a buffer.
    const std::uint32_t* across(int y) {
        std::uint32_t* row = rows_ + std::size_t(y & 1) * (std::size_t(width_) + 3);
        if (row_of_[y & 1] == y) return row;
        row_of_[y & 1] = y;
        std::uint32_t line[screen_width];
        const std::uint8_t* in = indices_ + y * screen_width;
        for (int x = 0; x < screen_width; ++x) line[x] = colours_[in[x]];
        // Each run in stores of four pixels that may reach into what comes
        // after it: the next run, or a blend, is written later.
        for (int i = 0; i < runs_; ++i) {
            const Piece run = piece_[i];
            const __m128i four = _mm_set1_epi32(int(line[run.first]));
            for (int k = 0; k < run.count; k += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + run.at + k), four);
        }
        for (int i = runs_; i < pieces_; ++i) {
            const Piece seam = piece_[i];
            row[seam.at] = sdl::blend(line[seam.first], line[seam.first + 1], seam.count);
        }
        return row;
    }

    // A row copied sixteen bytes at a time, in the module: the library's
    // copy of a block this long is a call out to the page's script. The
    // last four pixels may reach three past the row, as blend_rows' do.
    void copy_row(const std::uint32_t* from, std::uint32_t* out) const {
        for (int i = 0; i < width_; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    }

    // A row of blends of two rows by weight / 256, the desktop player's
    // blend, four pixels at a time: the last four may reach three pixels
    // past the row, into the next row (made after it) or the slack.
    void blend_rows(const std::uint32_t* a, const std::uint32_t* b, int weight, std::uint32_t* out) const {
        const __m128i keep = _mm_set1_epi16(short(256 - weight));
        const __m128i take = _mm_set1_epi16(short(weight));
        for (int i = 0; i < width_; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), sdl::blend_four(a + i, b + i, keep, take));
    }

    // From output pixel `at`: `count` pixels of source pixel `first` (a
    // run), or one blend of it and the next by weight `count` / 256.
    struct Piece {
        int at;
        int first;
        int count;
    };

    int width_ = 0;
    int height_ = 0;
    sdl::Tap* down_ = nullptr;
    Piece piece_[2 * screen_width];
    int pieces_ = 0;
    int runs_ = 0;
    std::uint32_t* pixels_ = nullptr;
    std::uint32_t* rows_ = nullptr;
    int row_of_[2] = {-1, -1};
    const std::uint8_t* indices_ = nullptr;
    std::uint32_t colours_[dac_entries] = {};
    std::uint8_t black_[screen_bytes] = {};
    std::uint32_t screen_[screen_bytes] = {};
};

struct Page {
    BrowserTimers timers;
    PageClock clock{timers};
    virtual_pc::Machine machine{&clock};
    Monitor monitor;
    View view;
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

// Draws the screen as it is now into the page's canvas of width x height
// pixels (see View). The page calls it when it paints, after a new screen;
// the program sleeps then, so the screen is the one it shows while it
// waits for the next retrace.
EMSCRIPTEN_KEEPALIVE void phosphor_draw_view(int width, int height) {
    using namespace platform::web;
    Page& page = the_page();
    page.view.draw(page.machine, width, height);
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
