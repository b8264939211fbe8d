// Shared by the capture tool's tests: frames taken straight from the virtual
// PC, a scratch directory, and the tool run in-process.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include "assets/crc32.hpp"
#include "platform/platform.hpp"
#include "platforms/virtual_pc/machine.hpp"
#include "programs/capture/tool.hpp"

namespace capture_testing {

struct Frame {
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> dac;
};

// Runs the intro on `advert` (the built-in one when null) and hands
// visit(video memory, DAC) each of frames 1 to last as it is copied; Esc at
// the poll after the last. Written apart from the tool's own recorder.
template <typename Visit>
void run_frames(const assets::Tables* advert, std::uint64_t last, Visit visit) {
    using virtual_pc::Machine;
    using virtual_pc::Service;
    struct Tap : virtual_pc::Observer {
        Machine* machine = nullptr;
        std::uint64_t last = 0, frames = 0;
        Visit* visit = nullptr;
        void called(Service service, std::uint32_t, bool) override {
            if (service != Service::copy_to_video_memory) return;
            ++frames;
            (*visit)(machine->video_memory(), machine->dac());
        }
        void before_keyboard_read(std::uint64_t) override {
            if (frames >= last) machine->receive_scan_code(1);
        }
    };
    auto machine = std::make_unique<Machine>();
    Tap tap;
    tap.machine = machine.get();
    tap.last = last;
    tap.visit = &visit;
    machine->set_observer(&tap);
    if (advert)
        virtual_pc::run_intro(*machine, *advert);
    else
        virtual_pc::run_intro(*machine);
}

// Frames 1 to last of the built-in advert, as video memory and the DAC hold
// them at each copy.
inline std::vector<Frame> frames_on_virtual_pc(std::uint64_t last) {
    std::vector<Frame> frames;
    run_frames(nullptr, last, [&](const std::uint8_t* vram, const std::uint8_t* dac) {
        frames.push_back({{vram, vram + platform::screen_bytes}, {dac, dac + platform::dac_bytes}});
    });
    return frames;
}

// The CRC-32 of each of frames 1 to last of `advert` (the built-in one when
// null), over its pixels and then the DAC: what a user sees, frame by frame.
inline std::vector<std::uint32_t> frame_crcs(const assets::Tables* advert, std::uint64_t last) {
    std::vector<std::uint32_t> crcs;
    run_frames(advert, last, [&](const std::uint8_t* vram, const std::uint8_t* dac) {
        const std::uint32_t crc = assets::crc32_update(assets::crc32_start, vram, platform::screen_bytes);
        crcs.push_back(assets::crc32_finish(assets::crc32_update(crc, dac, platform::dac_bytes)));
    });
    return crcs;
}

// "the same", or the first of frames 1 to last that differs between two adverts.
inline std::string first_differing_frame(const assets::Tables* a, const assets::Tables* b,
                                         std::uint64_t last) {
    const std::vector<std::uint32_t> first = frame_crcs(a, last), second = frame_crcs(b, last);
    for (std::size_t i = 0; i < first.size() && i < second.size(); ++i)
        if (first[i] != second[i]) return "frame " + std::to_string(i + 1) + " differs";
    return first.size() == second.size() ? "the same" : "runs of different lengths";
}

// The same for the frames as they show: each pixel's colour, whatever
// entry of the DAC gives it.
inline std::string first_differing_shown_frame(const assets::Tables* a, const assets::Tables* b,
                                               std::uint64_t last) {
    auto shown = [&](const assets::Tables* advert) {
        std::vector<std::uint32_t> crcs;
        run_frames(advert, last, [&](const std::uint8_t* vram, const std::uint8_t* dac) {
            std::vector<std::uint8_t> rgb(3 * std::size_t(platform::screen_bytes));
            for (std::size_t i = 0; i < std::size_t(platform::screen_bytes); ++i)
                for (int c = 0; c < 3; ++c) rgb[3 * i + std::size_t(c)] = dac[3 * vram[i] + c];
            crcs.push_back(
                assets::crc32_finish(assets::crc32_update(assets::crc32_start, rgb.data(), rgb.size())));
        });
        return crcs;
    };
    const std::vector<std::uint32_t> first = shown(a), second = shown(b);
    for (std::size_t i = 0; i < first.size() && i < second.size(); ++i)
        if (first[i] != second[i]) return "frame " + std::to_string(i + 1) + " differs";
    return first.size() == second.size() ? "the same" : "runs of different lengths";
}

// Empty when the two images agree, else where they first differ.
inline std::string first_difference(const std::uint8_t* expected, const std::uint8_t* actual, int width,
                                    int height) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int i = y * width + x;
            if (expected[i] != actual[i]) {
                return "first difference at x " + std::to_string(x) + ", y " + std::to_string(y) +
                       ": expected " + std::to_string(expected[i]) + ", got " + std::to_string(actual[i]);
            }
        }
    }
    return {};
}

class ScratchDirectory {
   public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "capture-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    // Every file and folder below, hidden ones too, as paths from here,
    // sorted; a link is named as itself and not followed.
    std::vector<std::string> tree() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
            names.push_back(entry.path().lexically_relative(path_).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename());
        return names;
    }

   private:
    std::string path_;
};

struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

inline ToolRun run_tool(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = capture::run(arguments, out, err, false);
    return {code, out.str(), err.str()};
}

inline std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace capture_testing
