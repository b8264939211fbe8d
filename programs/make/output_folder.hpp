// A folder that appears whole or not at all: its files are written into a
// temporary folder beside it, on the same file system, flushed to the disk
// and renamed into place at the end. Destroyed without a commit, or ended
// by SIGINT, SIGTERM or SIGHUP while it lives, it leaves nothing behind.
#pragma once

#include <cstddef>
#include <string>

#include "host/arguments/fault.hpp"

namespace make {

class OutputFolder {
public:
    // Makes the temporary folder beside `target` (named .TARGET.XXXXXX) and
    // takes over the three signals until the commit. One at a time in a
    // process. Throws arguments::failure, as every
    // method does when the file system fails.
    explicit OutputFolder(std::string target);
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder();

    // `relative` names a path inside the folder; folders before files in them.
    void make_folder(const std::string& relative);
    // Writes the whole file and flushes it to the disk.
    void write(const std::string& relative, const void* data, std::size_t size);

    // Puts the folder in place. An existing target is refused unless
    // `replace`; then the two are exchanged in one step where the file
    // system can (else the old one is renamed away first) and the old one
    // is removed. The signals are held back while this runs.
    void commit(bool replace);

    const std::string& temporary() const { return temporary_; }

private:
    std::string target_;
    std::string temporary_;
    bool committed_ = false;
};

}  // namespace make
