// What the monitor shows of the virtual PC: video memory seen through the
// DAC. The intro runs on a thread of its own; each time it puts a frame into
// video memory (or changes the mode) a copy of video memory and the DAC is
// taken on that thread and left here for the window to pick up at its own
// refresh. Free of any window system.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>

#include "platform/pc.hpp"
#include "platforms/virtual_pc/machine.hpp"

namespace sdl {

struct ScanOut {
    platform::VideoMode mode = platform::VideoMode::text_80x25;
    std::uint64_t frame = 0;  // frames copied to video memory so far
    std::uint8_t vram[platform::screen_bytes] = {};
    std::uint8_t dac[platform::dac_bytes] = {};
};

// The DAC's 256 colours as 0xAARRGGBB words.
inline void dac_to_argb(const std::uint8_t* dac, std::uint32_t* colours) {
    platform::pc::dac_colours(dac, [&](int entry, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        colours[entry] = 0xFF000000u | std::uint32_t(red) << 16 | std::uint32_t(green) << 8 | blue;
    });
}

// The 320 x 200 picture as 0xAARRGGBB words, top row first.
inline void scan_out_to_argb(const ScanOut& scan_out, std::uint32_t* pixels) {
    std::uint32_t colours[platform::dac_entries];
    dac_to_argb(scan_out.dac, colours);
    for (int i = 0; i < platform::screen_bytes; ++i) pixels[i] = colours[scan_out.vram[i]];
}

// Watches the running program and keeps the latest scan-out. `changed` is
// called on the program's thread after each new one, with its mode and
// frame count; it must be cheap and thread-safe.
class ScanOutTap final : public virtual_pc::Observer {
   public:
    ScanOutTap(virtual_pc::Machine& machine, std::function<void(platform::VideoMode, std::uint64_t)> changed)
        : machine_(machine), changed_(std::move(changed)) {}

    void called(virtual_pc::Service service, std::uint32_t, bool) override {
        if (service != virtual_pc::Service::copy_to_video_memory &&
            service != virtual_pc::Service::set_video_mode)
            return;
        const platform::VideoMode mode = machine_.mode();
        const std::uint64_t frame = machine_.frames_copied();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            latest_.mode = mode;
            latest_.frame = frame;
            std::memcpy(latest_.vram, machine_.video_memory(), platform::screen_bytes);
            std::memcpy(latest_.dac, machine_.dac(), platform::dac_bytes);
            ++version_;
        }
        if (changed_) changed_(mode, frame);
    }

    // Copies the latest scan-out into `out` if it is newer than `seen`;
    // returns whether it did.
    bool take_if_newer(std::uint64_t& seen, ScanOut& out) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (version_ == seen) return false;
        seen = version_;
        out = latest_;
        return true;
    }

   private:
    virtual_pc::Machine& machine_;
    std::function<void(platform::VideoMode, std::uint64_t)> changed_;
    std::mutex mutex_;
    ScanOut latest_;
    std::uint64_t version_ = 0;
};

}  // namespace sdl
