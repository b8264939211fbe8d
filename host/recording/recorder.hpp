// Runs the intro on the virtual PC and hands the frames of a range to a writer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "assets/advert.hpp"
#include "host/output/output_file.hpp"
#include "platform/pc.hpp"

namespace recording {

// One pass through the message: four pages typed and faded.
inline constexpr std::uint64_t message_frames = 732;
// Enter, the key that started the program, has just been released.
inline constexpr std::uint8_t enter_release_code = platform::pc::enter_break_code;

// Frames are counted from 1, the first frame the intro shows.
struct FrameRange {
    std::uint64_t first = 1;
    std::uint64_t last = message_frames;
    std::uint64_t count() const { return last - first + 1; }
};

// A key pressed or released at `frame`: from the intro's Esc poll at the end
// of that frame on, the keyboard port (60h) reads `code`.
struct KeyChange {
    std::uint64_t frame;
    std::uint8_t code;
};

// An output made from the frames of a run, given in order, one after
// another; frame() throws arguments::failure.
class FrameWriter : public output::Output {
   public:
    // 64,000 pixel indices and 768 DAC bytes of 6 bits.
    virtual void frame(std::uint64_t number, const std::uint8_t* pixels, const std::uint8_t* dac) = 0;
};

struct Recording {
    std::uint64_t last_frame = 0;  // the last frame the intro presented
    std::uint64_t recorded = 0;    // frames given to the writer
    bool ended_by_keys = false;    // Esc from --keys ended the loop before the range did
    std::string error;             // the writer's failure, which ended the run; empty if none
};

// Called at every frame with the frame the intro has reached.
using Progress = std::function<void(std::uint64_t frame)>;

// Runs the intro, unchanged, from a fresh load until the last frame of the
// range (then Esc ends it), until Esc from `keys`, until the writer fails,
// or until a termination signal arrives.
// The keyboard port reads 9Ch, then each key from its frame's poll on.
// It plays `advert`, or the built-in advert when that is null.
// Recordings on other threads wait: the intro runs once at a time.
Recording record(const FrameRange& range, const std::vector<KeyChange>& keys, FrameWriter& writer,
                 const Progress& progress = {}, const assets::Tables* advert = nullptr);

}  // namespace recording
