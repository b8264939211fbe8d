// The intro's screen in an SDL2 window, and the keyboard of the virtual PC.
//
// The intro runs on a thread of its own against the host's steady clock, so
// it paces itself by the emulated 70 Hz retrace exactly as on the real card,
// whatever the host display does. The main thread owns the window: it wakes
// when a new frame has been scanned out, shows the latest one and goes back
// to waiting, so a slow or blocking host refresh only skips frames on the
// host side and never slows the intro down.
#include "platforms/sdl/window.hpp"

#include <SDL.h>

#include <time.h>

#if defined(__linux__)
#include <dirent.h>
#endif
#if defined(__unix__)
#include <unistd.h>
#endif

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/keyboard/scan_codes.hpp"
#include "platforms/sdl/keys.hpp"
#include "platforms/sdl/layout.hpp"
#include "platforms/sdl/scan_out.hpp"
#include "platforms/sdl/window_manager.hpp"
#include "platforms/virtual_pc/sharp_scaler.hpp"

namespace sdl {

namespace {

using platform::VideoMode;

// What the title says while the intro's clock is held.
constexpr const char* paused_mark = " (paused)";

std::int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

[[noreturn]] void fail_to_open(const char* reason) { throw CannotOpen(reason); }

// Video drivers that find no display say so on standard error themselves
// (libwayland, for one, about XDG_RUNTIME_DIR), and SDL tries them in turn
// before it reports. What they write while SDL starts is held back: passed
// on once a window can be had, dropped when the player gives its own reason.
class HeldBackStandardError {
   public:
    HeldBackStandardError() {
#if defined(__unix__)
        std::fflush(stderr);
        held_ = std::tmpfile();
        saved_ = held_ ? dup(STDERR_FILENO) : -1;
        if (saved_ < 0 || dup2(fileno(held_), STDERR_FILENO) < 0) restore();
#endif
    }
    HeldBackStandardError(const HeldBackStandardError&) = delete;
    HeldBackStandardError& operator=(const HeldBackStandardError&) = delete;
    ~HeldBackStandardError() { pass_on(); }

    void pass_on() {
        if (restore()) {
            std::rewind(held_);
            char buffer[4096];
            for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, held_)) > 0;)
                std::fwrite(buffer, 1, got, stderr);
            std::fflush(stderr);
        }
        close_held();
    }
    void drop() {
        restore();
        close_held();
    }

   private:
    // Puts the real standard error back; false when it was not held.
    bool restore() {
#if defined(__unix__)
        if (saved_ < 0) return false;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
        return true;
#else
        return false;
#endif
    }
    void close_held() {
        if (held_) std::fclose(held_);
        held_ = nullptr;
    }

    std::FILE* held_ = nullptr;
    int saved_ = -1;
};

class Window {
   public:
    // Throws CannotOpen, with SDL shut down again, when there is no window.
    explicit Window(const WindowSettings& settings)
        : integer_(settings.integer),
          start_fullscreen_(settings.fullscreen),
          title_(settings.title),
          paused_title_(settings.title + paused_mark) {
        try {
            open(settings);
        } catch (...) {
            close();
            throw;
        }
    }

    ~Window() { close(); }

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

   private:
    void open(const WindowSettings& settings) {
        SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
        // The window's class (X11's WM_CLASS, Wayland's app id, which SDL
        // takes from the same variable) is the desktop entry's name, which
        // the entry's StartupWMClass repeats: shells tie the window to its
        // launcher and icon by it. SDL reads it only from the environment;
        // a class set from outside is kept.
        SDL_setenv("SDL_VIDEO_X11_WMCLASS", PHOSPHOR_APP_ID, 0);
        HeldBackStandardError drivers_say;
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            drivers_say.drop();
            fail_to_open(SDL_GetError());
        }
        // SDL falls back on drivers that draw into memory; nobody would see that.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
            std::strcmp(driver, "evdev") == 0) {
            drivers_say.drop();
            fail_to_open("no display to show it on");
        }
        drivers_say.pass_on();

        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 1024, 768};
        const Size size = settings.size.value_or(default_window_size({usable.w, usable.h}));
        // Sized in the desktop's logical units; the renderer draws at the
        // display's full pixel resolution.
        window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                   size.height,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) fail_to_open(SDL_GetError());
        SDL_SetWindowMinimumSize(window_, min_window_width, min_window_height);
        set_icon(settings);
        // Without a graphics device, OpenGL would only be a slow software
        // rasteriser that takes a long time to start; skip asking for it.
        if (!has_graphics_device()) {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            if (SDL_Surface* surface = SDL_GetWindowSurface(window_); surface && is_xrgb(surface)) return;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) fail_to_open(SDL_GetError());
        if (rasterises_in_software(renderer_)) {
            // Two textured quads a frame cost a software rasteriser far more
            // than scaling on the processor straight into the window.
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
            // The window's own pixels, put on the screen by the window
            // system, not a texture of yet another renderer.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            if (SDL_Surface* surface = SDL_GetWindowSurface(window_); surface && is_xrgb(surface)) return;
            renderer_ = SDL_CreateRenderer(window_, -1, 0);
            if (!renderer_) fail_to_open(SDL_GetError());
        }
        can_blow_up_ = SDL_RenderTargetSupported(renderer_);

        source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    source_width, source_height);
        if (!source_) fail_to_open(SDL_GetError());
        SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
        pixels_.resize(platform::screen_bytes);
    }

    void close() {
        if (blown_up_) SDL_DestroyTexture(blown_up_);
        if (source_) SDL_DestroyTexture(source_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        blown_up_ = source_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        SDL_Quit();
    }

   public:
    // The monitor follows the card's mode: the graphics mode brings the
    // picture up, the text mode means the intro is handing back to DOS.
    void follow_mode(platform::VideoMode mode) {
        const bool show = mode == platform::VideoMode::graphics_320x200;
        if (show == shown_) return;
        shown_ = show;
        repaint_all();
        if (show) {
            SDL_ShowWindow(window_);
            SDL_RaiseWindow(window_);
            if (start_fullscreen_ && !fullscreen_) toggle_fullscreen();
            start_fullscreen_ = false;
        } else {
            SDL_HideWindow(window_);
        }
    }

    bool shown() const { return shown_; }

    void toggle_fullscreen() {
        fullscreen_ = !fullscreen_;
        if (fullscreen_) {
            // Asking for full screen with no window manager to grant it,
            // SDL takes the window for the display's size while the window
            // itself keeps its own: the picture would be drawn for a screen
            // the window does not cover. There, the window itself is moved
            // over the whole display, which the X server does at once.
            covering_ = !has_window_manager(window_);
            if (covering_) {
                SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
                SDL_GetWindowSize(window_, &windowed_.width, &windowed_.height);
                SDL_Rect bounds{};
                if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) != 0)
                    bounds = {0, 0, windowed_.width, windowed_.height};
                // A window manager that does not say it runs (an old one)
                // would frame the window: ask for none.
                SDL_SetWindowBordered(window_, SDL_FALSE);
                SDL_SetWindowPosition(window_, bounds.x, bounds.y);
                SDL_SetWindowSize(window_, bounds.w, bounds.h);
                SDL_RaiseWindow(window_);
            } else {
                SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
            }
        } else if (covering_) {
            covering_ = false;
            SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
            SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
            SDL_SetWindowBordered(window_, SDL_TRUE);
        } else {
            SDL_SetWindowFullscreen(window_, 0);
        }
        SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
        repaint_all();
    }

    void set_paused(bool paused) { SDL_SetWindowTitle(window_, (paused ? paused_title_ : title_).c_str()); }

    void set_picture(const ScanOut& scan_out) {
        if (!source_) {
            // Drawn on the window's surface: the scaler reads video memory
            // through the palette itself.
            dac_to_argb(scan_out.dac, colours_);
            return;
        }
        scan_out_to_argb(scan_out, pixels_.data());
        SDL_UpdateTexture(source_, nullptr, pixels_.data(), source_width * 4);
    }

    // After the window was resized or uncovered: the next draw fills the
    // whole window, not just the picture.
    void repaint_all() { repaint_all_ = true; }

    // Draws the picture last set from `scan_out`; true if something reached
    // the screen.
    bool draw(const ScanOut& scan_out) {
        if (!shown_) return false;
        if (!renderer_) return draw_on_surface(scan_out);
        Size output{};
        if (SDL_GetRendererOutputSize(renderer_, &output.width, &output.height) != 0) return false;
        const Rect picture = layout(output);
        if (picture.width <= 0) return false;
        const SDL_Rect target{picture.x, picture.y, picture.width, picture.height};

        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (fits_whole_multiple(picture) || !can_blow_up_ || !ensure_blown_up(picture)) {
            SDL_RenderCopy(renderer_, source_, nullptr, &target);
        } else {
            SDL_SetRenderTarget(renderer_, blown_up_);
            SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_RenderCopy(renderer_, blown_up_, nullptr, &target);
        }
        SDL_RenderPresent(renderer_);
        return true;
    }

   private:
    Rect layout(Size output) const { return integer_ ? integer_picture_rect(output) : picture_rect(output); }

    void set_icon(const WindowSettings& settings) {
        if (!settings.icon_rgba) return;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(settings.icon_rgba), settings.icon_size, settings.icon_size, 32,
            settings.icon_size * 4, SDL_PIXELFORMAT_RGBA32);
        if (!surface) return;
        SDL_SetWindowIcon(window_, surface);
        SDL_FreeSurface(surface);
    }

    static bool has_graphics_device() {
#if defined(__linux__)
        DIR* devices = opendir("/dev/dri");
        if (!devices) return false;
        bool found = false;
        while (const dirent* entry = readdir(devices))
            if (entry->d_name[0] != '.') found = true;
        closedir(devices);
        return found;
#else
        return true;
#endif
    }

    static bool is_xrgb(const SDL_Surface* surface) {
        return surface->format->format == SDL_PIXELFORMAT_RGB888 ||
               surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    }

    // Whether the renderer's pixels are drawn by the processor after all:
    // SDL's own software renderer, or OpenGL without a graphics card.
    static bool rasterises_in_software(SDL_Renderer* renderer) {
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
        if (std::strcmp(info.name, "software") == 0) return true;
        if (std::strncmp(info.name, "opengl", 6) != 0) return false;
        using GetString = const unsigned char* (*)(unsigned int);
        constexpr unsigned int gl_renderer = 0x1F01;
        const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const char* name = get_string ? reinterpret_cast<const char*>(get_string(gl_renderer)) : nullptr;
        if (!name) return false;
        for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software", "SWR"})
            if (std::strstr(name, software)) return true;
        return false;
    }

    bool draw_on_surface(const ScanOut& scan_out) {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || !is_xrgb(surface)) return false;
        const Rect picture = layout({surface->w, surface->h});
        if (picture.width <= 0) return false;
        // The surface keeps its pixels from one frame to the next, so the
        // black bars around the picture need drawing only on a new surface
        // (SDL makes one when the window's size changes) or when the window
        // system lost what it showed; every other frame only the picture's
        // rectangle changes and only that is sent.
        const bool all = repaint_all_ || surface != painted_ || surface->pixels != painted_pixels_ ||
                         Size{surface->w, surface->h} != painted_size_;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
        scaler_.resize(picture.width, picture.height);
        auto* origin = static_cast<std::uint8_t*>(surface->pixels) +
                       std::size_t(picture.y) * std::size_t(surface->pitch) + std::size_t(picture.x) * 4;
        scaler_.scale(scan_out.vram, colours_, origin, surface->pitch, all);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        const SDL_Rect target{picture.x, picture.y, picture.width, picture.height};
        if (!all) return SDL_UpdateWindowSurfaceRects(window_, &target, 1) == 0;
        const SDL_Rect bars[] = {
            {0, 0, surface->w, picture.y},
            {0, picture.y + picture.height, surface->w, surface->h - picture.y - picture.height},
            {0, picture.y, picture.x, picture.height},
            {picture.x + picture.width, picture.y, surface->w - picture.x - picture.width, picture.height},
        };
        for (const SDL_Rect& bar : bars)
            if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, SDL_MapRGB(surface->format, 0, 0, 0));
        if (SDL_UpdateWindowSurface(window_) != 0) return false;
        repaint_all_ = false;
        painted_ = surface;
        painted_pixels_ = surface->pixels;
        painted_size_ = {surface->w, surface->h};
        return true;
    }

    // The whole-multiple blow-up that the filter then brings down to size.
    bool ensure_blown_up(Rect picture) {
        const Size size = intermediate_size(picture);
        if (blown_up_ && size == blown_up_size_) return true;
        if (blown_up_) SDL_DestroyTexture(blown_up_);
        blown_up_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      size.width, size.height);
        if (!blown_up_) return false;
        SDL_SetTextureScaleMode(blown_up_, SDL_ScaleModeLinear);
        blown_up_size_ = size;
        return true;
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* source_ = nullptr;
    SDL_Texture* blown_up_ = nullptr;
    Size blown_up_size_{0, 0};
    bool can_blow_up_ = false;
    bool integer_ = false;
    bool start_fullscreen_ = false;
    std::string title_, paused_title_;
    bool shown_ = false;
    bool fullscreen_ = false;
    bool covering_ = false;  // full screen as a window over the whole display
    Rect windowed_{0, 0, 0, 0};
    bool repaint_all_ = true;
    const SDL_Surface* painted_ = nullptr;
    const void* painted_pixels_ = nullptr;
    Size painted_size_{0, 0};
    std::vector<std::uint32_t> pixels_;
    std::uint32_t colours_[platform::dac_entries] = {};
    virtual_pc::SharpScaler scaler_;
};

void send(virtual_pc::Machine& machine, const platform::keyboard::ScanBytes& bytes) {
    for (int i = 0; i < bytes.length; ++i) machine.receive_scan_code(bytes.bytes[i]);
}

// A key went down or up. The player's own keys (keys.hpp) go to `player`,
// once a press, and are kept, their releases too; every other key reaches
// the machine's keyboard as the PC's scan codes, Esc after `before_escape`.
void route_key(const SDL_KeyboardEvent& event, std::vector<bool>& kept, virtual_pc::Machine& machine,
               const std::function<void(PlayerKey)>& player, const std::function<void()>& before_escape) {
    const SDL_Scancode code = event.keysym.scancode;
    if (event.type == SDL_KEYUP) {
        if (kept[code])
            kept[code] = false;
        else
            send(machine, platform::keyboard::release_bytes(std::uint32_t(code)));
        return;
    }
    const PlayerKey key = player_key(code, event.keysym.mod);
    if (key != PlayerKey::none || kept[code]) {
        kept[code] = true;
        if (!event.repeat && key != PlayerKey::none) player(key);
        return;
    }
    if (code == SDL_SCANCODE_ESCAPE) before_escape();
    send(machine, platform::keyboard::press_bytes(std::uint32_t(code)));
}

}  // namespace

std::string Statistics::line() const {
    const std::uint64_t frames = frames_presented.load();
    const double seconds = double(last_present_ns.load() - first_present_ns.load()) / 1e9;
    const double running = seconds - paused_seconds;
    const double rate = frames > 1 && running > 0 ? double(frames - 1) / running : 0.0;
    char line[256];
    std::snprintf(
        line, sizeof line,
        "frames_presented=%llu seconds=%.4f rate=%.4f frames_shown=%llu first_shown_monotonic_ns=%lld "
        "paused_seconds=%.4f",
        (unsigned long long)frames, seconds, rate, (unsigned long long)frames_shown,
        (long long)first_shown_ns, paused_seconds);
    return line;
}

int play(virtual_pc::Machine& machine, virtual_pc::HostClock& clock, const WindowSettings& settings,
         const std::function<int()>& run_intro, const std::function<void(const ScanOut&)>& screenshot,
         Statistics& statistics) {
    auto window = std::make_unique<Window>(settings);
    const Uint32 frame_event = SDL_RegisterEvents(2);
    if (frame_event == Uint32(-1)) fail_to_open(SDL_GetError());
    const Uint32 ended_event = frame_event + 1;

    // One wake-up in the queue at a time: the window always takes the
    // latest frame, so more would only be skipped.
    std::atomic<bool> wake_pending{false};
    ScanOutTap tap(machine, [&](platform::VideoMode, std::uint64_t frame) {
        if (frame > statistics.frames_presented.load()) {
            const std::int64_t now = monotonic_ns();
            if (statistics.frames_presented.load() == 0) statistics.first_present_ns.store(now);
            statistics.last_present_ns.store(now);
            statistics.frames_presented.store(frame);
        }
        if (!wake_pending.exchange(true)) {
            SDL_Event event{};
            event.type = frame_event;
            SDL_PushEvent(&event);
        }
    });
    machine.set_observer(&tap);

    int exit_code = 0;
    std::thread intro([&] {
        exit_code = run_intro();
        SDL_Event event{};
        event.type = ended_event;
        SDL_PushEvent(&event);
    });

    const auto set_paused = [&](bool paused) {
        if (paused == clock.held()) return;
        if (paused)
            clock.hold();
        else
            clock.release();
        window->set_paused(paused);
    };

    // Keys the player kept for itself; their releases stay with it too.
    std::vector<bool> kept(SDL_NUM_SCANCODES, false);
    auto scan_out = std::make_unique<ScanOut>();
    const auto player_keys = [&](PlayerKey key) {
        switch (key) {
            case PlayerKey::fullscreen: window->toggle_fullscreen(); break;
            case PlayerKey::pause: set_paused(!clock.held()); break;
            case PlayerKey::screenshot:
                if (screenshot) screenshot(*scan_out);
                break;
            case PlayerKey::none: break;
        }
    };
    std::uint64_t seen = 0;
    bool ended = false;
    while (!ended) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) continue;
        bool redraw = false;
        if (event.type == frame_event) {
            wake_pending.store(false);
            if (tap.take_if_newer(seen, *scan_out)) {
                window->follow_mode(scan_out->mode);
                window->set_picture(*scan_out);
                redraw = true;
            }
        } else if (event.type == ended_event) {
            ended = true;
        } else {
            switch (event.type) {
                case SDL_QUIT:
                    // Closing the window asks the intro to end as Esc does,
                    // paused or not.
                    set_paused(false);
                    machine.receive_scan_code(platform::pc::esc_make_code);
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    // Esc ends the intro even while it is paused: its clock
                    // must run for it to read the key.
                    route_key(event.key, kept, machine, player_keys, [&] { set_paused(false); });
                    break;
                case SDL_WINDOWEVENT:
                    redraw = event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                             event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                             event.window.event == SDL_WINDOWEVENT_RESIZED;
                    if (redraw) window->repaint_all();
                    break;
                case SDL_RENDER_TARGETS_RESET:
                case SDL_RENDER_DEVICE_RESET: redraw = true; break;
                default: break;
            }
        }
        if (redraw && window->draw(*scan_out) && scan_out->frame > 0) {
            if (statistics.frames_shown++ == 0) statistics.first_shown_ns = monotonic_ns();
        }
    }
    intro.join();
    window.reset();
    statistics.paused_seconds = double(clock.held_ns()) / 1e9;
    return exit_code;
}

}  // namespace sdl
