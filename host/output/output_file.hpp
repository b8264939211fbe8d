// Files that appear complete or not at all.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/arguments/fault.hpp"

namespace output {

// "." + name + suffix, cut to fit the file system's limit on a name: the
// temporary of a file whose own name is as long as allowed.
std::string temporary_name(const std::string& name, const std::string& suffix);

// One thing a program writes, made in two steps so that a run
// leaves all of its outputs or none: finish() completes every byte under
// temporary names and puts them on the disk (throwing arguments::failure), and
// only once every output has finished, publish() renames them into place.
// Destroyed unpublished, an output leaves nothing behind.
class Output {
   public:
    virtual ~Output() = default;
    virtual void finish() = 0;
    virtual void publish() = 0;
    // What was written, for the line that ends a run: "intro.gif (366
    // frames, 1.2 MB)".
    virtual std::string summary() const = 0;
};

// Renames are only durable once the folder holding them is on the disk.
void sync_directory(const std::string& path);

std::string parent_of(const std::string& path);
std::string name_of(const std::string& path);

// The path a file is written at when `path` is written through: each link
// at its end followed, to a file that need not exist yet.
std::string through_links(const std::string& path);

// Written under a temporary name beside the target. finish() completes the
// bytes and puts them on the disk; publish() then renames them over the
// target, so that a reader, or a crash, never finds a half-written file under
// the target's name. Destroyed unpublished, it removes the temporary. A target
// that exists and is not a regular file (standard output, /dev/null, a pipe)
// is written directly.
class OutputFile {
   public:
    // "-" is standard output. Throws arguments::failure when the file cannot be made.
    explicit OutputFile(std::string target);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Throw arguments::failure on a write error, naming the target.
    void write(const void* data, std::size_t size);
    void finish();
    void publish();

    // The target as messages name it.
    const std::string& target() const { return shown_; }
    // Where the bytes are going until publish(): the temporary, or the target.
    const std::string& writing_path() const { return temporary_.empty() ? target_ : temporary_; }
    // Written straight to a device, a pipe or standard output.
    bool direct() const { return temporary_.empty(); }
    int descriptor() const { return fd_; }
    // The bytes given to write() so far.
    std::uint64_t bytes_written() const { return written_; }

   private:
    void flush();
    [[noreturn]] void fail(const char* what, int error);

    std::string target_;
    std::string shown_;
    std::string temporary_;
    int fd_ = -1;
    bool owns_fd_ = false;
    bool published_ = false;
    std::uint64_t written_ = 0;
    std::vector<std::uint8_t> buffer_;
};

// A folder for files made one by one; created if missing (its parent must
// exist) and checked for writing. Removed again if it was made here and the
// run did not publish into it.
class OutputDirectory {
   public:
    explicit OutputDirectory(std::string path);
    OutputDirectory(const OutputDirectory&) = delete;
    OutputDirectory& operator=(const OutputDirectory&) = delete;
    ~OutputDirectory();

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void keep() { keep_ = true; }

   private:
    std::string path_;
    bool created_ = false;
    bool keep_ = false;
};

// The whole file at `path` at once, as an OutputFile writes it: complete or
// not at all.
void write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Writes all of data to fd, which is left open; throws arguments::failure
// naming `shown` on a failure, or interrupted() once a termination signal
// arrived.
void write_all(int fd, const void* data, std::size_t size, const std::string& shown);

}  // namespace output
