/*
 * Buffers output and puts it in place only on commit, and checks early that a directory can take
 * files. For a new or regular target, OutputFile fills a hidden temporary in the same directory;
 * commit flushes, closes and renames it, in that order. Standard output, devices and pipes are
 * written directly, so bytes already flushed to them cannot be taken back. Failures while opening
 * throw PathError, later ones CaptureError.
 */
#include "output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace capture {

namespace {

constexpr std::size_t buffer_bytes = 1 << 20;

// "a/b.gif" gives "a", "/b.gif" gives "/" and "b.gif" gives ".", so a name can always be appended
// after a slash.
std::string parent_of(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string reason(int error) { return std::strerror(error); }

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
    buffer_.reserve(buffer_bytes);
    if (target_ == "-") {
        fd_ = STDOUT_FILENO;
        return;
    }
    struct stat status {};
    // A failed stat is taken to mean that there is no target yet; a real obstacle, such as a
    // missing parent, then shows when the temporary is made.
    if (::stat(target_.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) throw PathError("cannot write " + target_ + ": it is a directory");
        if (!S_ISREG(status.st_mode)) {
            // A device or a pipe: there is nothing to rename over it.
            fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd_ < 0) throw PathError("cannot write " + target_ + ": " + reason(errno));
            owns_fd_ = true;
            return;
        }
    }
    // The temporary sits beside the target because rename cannot cross file systems. mkostemp
    // replaces the X's in place, so pattern then holds the real name.
    std::string pattern = parent_of(target_) + "/." + name_of(target_) + ".partial-XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) throw PathError("cannot write " + target_ + ": " + reason(errno));
    // mkstemp makes the file private; a finished capture reads like any file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    owns_fd_ = true;
    // A name here is what makes commit rename and the destructor unlink; it stays empty for direct
    // writes.
    temporary_ = std::move(pattern);
}

// Bytes still in the buffer are dropped, not flushed: only commit completes a file.
OutputFile::~OutputFile() {
    if (owns_fd_ && fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

// Takes the error number by value, since building the message could change errno.
void OutputFile::fail(const char* what, int error) {
    buffer_.clear();
    throw CaptureError(std::string(what) + " " + target_ + ": " + reason(error));
}

void OutputFile::flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        // The system may accept only part of the bytes, so done moves on by what was taken and the
        // rest is offered again.
        const ssize_t written = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail("cannot write", errno);
        }
        // A write of zero bytes sets no errno and would loop forever, so it is reported as a full
        // disk.
        if (written == 0) fail("cannot write", ENOSPC);
        done += std::size_t(written);
    }
    buffer_.clear();
}

void OutputFile::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // What is held goes out first, which keeps the bytes in order. With 1,000,000 bytes held,
    // 100,000 more would pass the limit of 1,048,576 and cause a flush.
    if (buffer_.size() + size > buffer_bytes) flush();
    if (size >= buffer_bytes) {
        buffer_.assign(bytes, bytes + size);
        flush();
        return;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + size);
}

void OutputFile::commit() {
    flush();
    if (owns_fd_) {
        const int fd = fd_;
        fd_ = -1;
        // close can report a delayed write error, so it must succeed before the rename replaces
        // the old target. fd_ is already -1, so the destructor does not close it again.
        if (::close(fd) != 0) fail("cannot write", errno);
    }
    if (!temporary_.empty()) {
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail("cannot create", errno);
    }
    // Set last: if the rename fails, the destructor still removes the temporary.
    committed_ = true;
}

OutputDirectory::OutputDirectory(std::string path) : path_(std::move(path)) {
    while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
    if (::mkdir(path_.c_str(), 0777) == 0) {
        created_ = true;
    } else if (errno != EEXIST) {
        throw PathError("cannot create directory " + path_ + ": " + reason(errno));
    }
    // EEXIST is also given for a plain file of that name, so the type is checked separately.
    struct stat status {};
    if (::stat(path_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        throw PathError("cannot write into " + path_ + ": not a directory");
    }
    // Permission bits say little to root; making a file is the real test.
    std::string probe = path_ + "/.phosphor-capture-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        // rmdir may overwrite errno. The directory is removed here because the destructor does not
        // run when the constructor throws.
        const int error = errno;
        if (created_) ::rmdir(path_.c_str());
        throw PathError("cannot write into " + path_ + ": " + reason(error));
    }
    ::close(fd);
    ::unlink(probe.c_str());
}

OutputDirectory::~OutputDirectory() {
    // rmdir removes only an empty directory, so one that still holds files stays.
    if (created_ && !keep_) ::rmdir(path_.c_str());
}

void write_file(const std::string& path, const void* data, std::size_t size) {
    OutputFile file(path);
    file.write(data, size);
    file.commit();
}

}  // namespace capture
