// Files that appear complete or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace capture {

// A path that cannot be written to at all: a bad command line.
class PathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure while capturing: a write error, a missing or failing program.
class CaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes to a temporary file beside the target and renames it over the
// target on commit, so a reader never sees half a file; destroyed without a
// commit, it removes the temporary. A target that exists and is not a
// regular file (standard output, /dev/null, a pipe) is written directly.
class OutputFile {
public:
    // "-" is standard output. Throws PathError when the file cannot be made.
    explicit OutputFile(std::string target);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Throw CaptureError on a write error, naming the target.
    void write(const void* data, std::size_t size);
    void commit();

    const std::string& target() const { return target_; }
    // Where the bytes are going until the commit: the temporary, or the target.
    const std::string& writing_path() const { return temporary_.empty() ? target_ : temporary_; }

private:
    void flush();
    [[noreturn]] void fail(const char* what, int error);

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool owns_fd_ = false;
    bool committed_ = false;
    std::vector<std::uint8_t> buffer_;
};

// A directory for files made one by one; created if missing (its parent must
// exist) and checked for writing. Removed again if it was made here and
// nothing was committed into it.
class OutputDirectory {
public:
    explicit OutputDirectory(std::string path);
    OutputDirectory(const OutputDirectory&) = delete;
    OutputDirectory& operator=(const OutputDirectory&) = delete;
    ~OutputDirectory();

    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void keep() { keep_ = true; }

private:
    std::string path_;
    bool created_ = false;
    bool keep_ = false;
};

// Writes a whole file through an OutputFile and commits it.
void write_file(const std::string& path, const void* data, std::size_t size);

}  // namespace capture
