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

#include "programs/capture/tool.hpp"
#include "platform/platform.hpp"
#include "platforms/virtual_pc/machine.hpp"

namespace capture_testing {

struct Frame {
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> dac;
};

// Frames 1 to last, as video memory and the DAC hold them at each copy; Esc
// at the poll after the last. Written apart from the tool's own recorder.
inline std::vector<Frame> frames_on_virtual_pc(std::uint64_t last) {
    using virtual_pc::Machine;
    using virtual_pc::Service;
    struct Tap : virtual_pc::Observer {
        Machine* machine = nullptr;
        std::uint64_t last = 0;
        std::vector<Frame> frames;
        void called(Service service, std::uint32_t, bool) override {
            if (service != Service::copy_to_video_memory) return;
            const std::uint8_t* vram = machine->video_memory();
            const std::uint8_t* dac = machine->dac();
            frames.push_back({{vram, vram + platform::screen_bytes}, {dac, dac + platform::dac_bytes}});
        }
        void before_keyboard_read(std::uint64_t) override {
            if (frames.size() >= last) machine->receive_scan_code(1);
        }
    };
    auto machine = std::make_unique<Machine>();
    Tap tap;
    tap.machine = machine.get();
    tap.last = last;
    machine->set_observer(&tap);
    virtual_pc::run_intro(*machine);
    return tap.frames;
}

// Empty when the two images agree, else where they first differ.
inline std::string first_difference(const std::uint8_t* expected, const std::uint8_t* actual, int width, int height) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int i = y * width + x;
            if (expected[i] != actual[i]) {
                return "first difference at x " + std::to_string(x) + ", y " + std::to_string(y) + ": expected " +
                       std::to_string(expected[i]) + ", got " + std::to_string(actual[i]);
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
        for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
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
