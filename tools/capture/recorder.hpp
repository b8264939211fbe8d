// Runs the intro on the virtual PC and hands the frames of a range to a writer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "assets/advert.hpp"
#include "options.hpp"
#include "writers.hpp"

namespace capture {

struct Recording {
    std::uint64_t last_frame = 0;      // the last frame the intro presented
    std::uint64_t recorded = 0;        // frames given to the writer
    bool ended_by_keys = false;        // Esc from --keys ended the loop before the range did
    std::string error;                 // the writer's failure, which ended the run; empty if none
};

// Called at every frame with the frame the intro has reached.
using Progress = std::function<void(std::uint64_t frame)>;

// Runs the intro, unchanged, from a fresh load until the last frame of the
// range (then Esc ends it), until Esc from `keys`, until the writer fails,
// or until a termination signal arrives.
// The keyboard port reads 9Ch, then each key from its frame's poll on.
// It plays `advert`, or the built-in advert when that is null.
Recording record(const FrameRange& range, const std::vector<KeyChange>& keys, FrameWriter& writer,
                 const Progress& progress = {}, const assets::Tables* advert = nullptr);

}  // namespace capture
