// Where each output of a run will write, so that two never write one file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "programs/capture/options.hpp"

namespace capture {

// One place an output writes: a file (renamed over its name, or, for a
// device, a pipe or standard output, written as it is), a folder it writes
// into, or the frame files of a PNG folder.
struct OutputPlace {
    enum class Kind { file, folder, frame_files };
    std::string option;  // the option that asked for it, for the message
    Kind kind = Kind::file;
    std::string entry;  // its absolute name, with every folder above it resolved
    bool exists = false;
    bool device = false;  // a character device such as /dev/null, which keeps nothing
    dev_t device_number = 0;
    ino_t inode = 0;
    // frame_files: the frames of the range, named with this many digits.
    recording::FrameRange frames;
    int digits = 0;
};

// The places of every output the options ask for.
std::vector<OutputPlace> output_places(const Options& options);

// Throws a fault of the command line, naming both options, when two outputs would write the
// same file: the same name, or the same existing file reached by two names.
void check_outputs_apart(const std::vector<OutputPlace>& places);

}  // namespace capture
