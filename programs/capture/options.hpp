// What phosphor-capture is asked to do, read from its command line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/arguments/arguments.hpp"
#include "host/recording/recorder.hpp"
#include "host/recording/writers.hpp"

namespace capture {

// Frames are counted from 1, the first frame the intro shows.
inline constexpr std::uint64_t max_frame = 10'000'000;
inline constexpr int max_scale = 16;
// A video is scaled this much unless --scale says otherwise (host/recording).
using recording::default_lossy_scale;
using recording::default_video_scale;

enum class Action { capture, help, version };

// The video's container (recording::VideoContainer), chosen by the name's
// extension. A pipe or a device with no extension gets MP4.
using recording::VideoContainer;

// The container for `path`, or nothing when its name has no extension;
// refuses any extension but .mp4 and .mkv as a fault of the command line.
std::optional<VideoContainer> video_container(const std::string& path);

struct Options {
    Action action = Action::capture;
    recording::FrameRange frames;
    std::vector<recording::KeyChange> keys;  // in frame order, one change a frame at most
    std::optional<std::string> advert_file;  // the advert to play; the built-in one without
    std::optional<std::string> assets_dir;
    std::optional<std::string> png_dir;
    std::optional<std::string> gif_file;
    std::optional<std::string> video_file;
    std::optional<std::string> dump_file;  // "-" is standard output
    std::optional<int> scale;
    bool aspect = false;
    bool lossy = false;     // the video in H.264 yuv420p, small enough to share
    bool smallest = false;  // the PNGs by deflate's longest search
    bool quiet = false;

    bool records_frames() const { return png_dir || gif_file || video_file || dump_file; }
    int image_scale() const { return scale.value_or(1); }
    int video_scale() const { return scale.value_or(lossy ? default_lossy_scale : default_video_scale); }
};

// Throws an arguments::Fault of the command line for anything malformed;
// paths are checked when opened.
Options parse_arguments(const std::vector<std::string>& arguments);

// "A-B" or "N".
recording::FrameRange parse_frame_range(const std::string& text);
// "F:CODE[,F:CODE...]"; CODE as 0x01, 81h or decimal.
std::vector<recording::KeyChange> parse_key_changes(const std::string& text);

// The options, each once (arguments::Option), and the help written from them.
std::span<const arguments::Option> options();
extern const char* const usage_line;
std::string help_text();

}  // namespace capture
