// phosphor-capture's command line, built from the input: the arguments are
// the pieces between NUL bytes. parse_arguments either gives options within
// their limits, which the command line written back from them gives again,
// or throws one fault of the command line whose line is one line; nothing
// else escapes.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "contract.hpp"
#include "programs/capture/options.hpp"

namespace {

// Run by fuzz::expect_options_round_trip on the options of the first parse, before written_back
// sees them, so written_back can count on what is checked here. A check that fails ends the run
// through fuzz::broken.
void expect_within_limits(const capture::Options& options) {
    using fuzz::expect;
    expect(options.frames.first >= 1 && options.frames.first <= options.frames.last &&
               options.frames.last <= capture::max_frame,
           "the frame range lies in 1-10000000 and is not empty");
    for (std::size_t i = 0; i < options.keys.size(); ++i) {
        expect(options.keys[i].frame >= 1 && options.keys[i].frame <= capture::max_frame,
               "a key's frame is a frame that can be captured");
        // The comparison is strict, so it rules out duplicates as well as disorder: keys at frames
        // 5 and 5 fail just as 9 and 5 do.
        expect(i == 0 || options.keys[i - 1].frame < options.keys[i].frame,
               "keys in frame order, one a frame");
    }
    expect(!options.scale || (*options.scale >= 1 && *options.scale <= capture::max_scale), "scale 1-16");
    // An unset path passes; only one that is set and holds an empty string fails.
    for (const auto* path :
         {&options.assets_dir, &options.png_dir, &options.gif_file, &options.video_file, &options.dump_file})
        expect(!*path || !(*path)->empty(), "a path is never empty");
    // The checks above hold for every action, because written_back writes those options even
    // beside --help or --version. The ones below apply only to a capture.
    if (options.action != capture::Action::capture) return;
    expect(options.records_frames() || options.assets_dir, "a capture has an output");
    expect(!options.lossy || options.video_file, "--lossy only with a video");
}

// The options as one canonical command line.
std::vector<std::string> written_back(const capture::Options& options) {
    std::vector<std::string> out;
    if (options.action == capture::Action::help) out.push_back("--help");
    if (options.action == capture::Action::version) out.push_back("--version");
    // Written even when the range was never given; a single frame 5 becomes --frames=5-5.
    out.push_back("--frames=" + std::to_string(options.frames.first) + "-" +
                  std::to_string(options.frames.last));
    if (!options.keys.empty()) {
        std::string keys;
        // The comma goes before every key but the first: code 28 at frame 10 and code 1 at frame
        // 20 give --keys=10:28,20:1.
        for (const recording::KeyChange& key : options.keys)
            keys += (keys.empty() ? "" : ",") + std::to_string(key.frame) + ":" + std::to_string(key.code);
        out.push_back("--keys=" + keys);
    }
    const std::pair<const char*, const std::optional<std::string>*> paths[] = {
        {"--assets=", &options.assets_dir}, {"--png=", &options.png_dir},    {"--gif=", &options.gif_file},
        {"--video=", &options.video_file},  {"--dump=", &options.dump_file},
    };
    // The first * reaches the optional, the second its string. An unset path adds no argument, so
    // it has to read back as unset.
    for (const auto& [name, path] : paths)
        if (*path) out.push_back(name + **path);
    if (options.scale) out.push_back("--scale=" + std::to_string(*options.scale));
    if (options.aspect) out.push_back("--aspect");
    if (options.lossy) out.push_back("--lossy");
    if (options.quiet) out.push_back("--quiet");
    return out;
}

bool same(const capture::Options& a, const capture::Options& b) {
    // The sizes must match before the loop, which uses a's index on b.
    if (a.keys.size() != b.keys.size()) return false;
    for (std::size_t i = 0; i < a.keys.size(); ++i)
        if (a.keys[i].frame != b.keys[i].frame || a.keys[i].code != b.keys[i].code) return false;
    // Every field counts whatever the action, so options given beside --help must survive too. Two
    // optionals are equal when both are unset or both hold the same value: an unset scale differs
    // from a scale of 1.
    return a.action == b.action && a.frames.first == b.frames.first && a.frames.last == b.frames.last &&
           a.assets_dir == b.assets_dir && a.png_dir == b.png_dir && a.gif_file == b.gif_file &&
           a.video_file == b.video_file && a.dump_file == b.dump_file && a.scale == b.scale &&
           a.aspect == b.aspect && a.lossy == b.lossy && a.quiet == b.quiet;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::expect_options_round_trip(fuzz::arguments_of(data, size), capture::parse_arguments,
                                    expect_within_limits, written_back, same);
    // Reached for accepted and refused command lines alike; a broken promise aborts before it.
    return 0;
}
