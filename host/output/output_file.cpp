#include "host/output/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "host/output/process.hpp"

namespace output {

namespace {

constexpr std::size_t buffer_bytes = 1 << 20;
constexpr const char* standard_output = "standard output";

std::string reason(int error) { return std::strerror(error); }

}  // namespace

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

std::string through_links(const std::string& path) {
    std::string at = path;
    // As many links in a row as the kernel follows; a longer chain or a loop
    // is left to fail when the file is made.
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(at.c_str(), target, sizeof target - 1);
        if (length < 0) break;
        target[length] = '\0';
        at = target[0] == '/' ? std::string(target) : parent_of(at) + "/" + target;
    }
    return at;
}

std::string temporary_name(const std::string& name, const std::string& suffix) {
    std::string kept = name;
    const std::size_t room = NAME_MAX - 1 - suffix.size();
    if (kept.size() > room) {
        kept.resize(room);
        // Never end on half of a UTF-8 character.
        while (!kept.empty() && (static_cast<unsigned char>(kept.back()) & 0xC0) == 0x80) kept.pop_back();
        if (!kept.empty() && (static_cast<unsigned char>(kept.back()) & 0x80) != 0) kept.pop_back();
    }
    return "." + kept + suffix;
}

void sync_directory(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Best effort: the renames are done, and some file systems cannot sync a folder.
    ::fsync(fd);
    ::close(fd);
}

void write_all(int fd, const void* data, std::size_t size, const std::string& shown) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        // A pipe may take part of a write and block on the rest: look for a
        // signal between the parts.
        stop_if_signalled();
        const ssize_t written = ::write(fd, bytes + done, size - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            stop_if_signalled();
            throw arguments::failure("cannot write " + shown + ": " + reason(error));
        }
        if (written == 0) throw arguments::failure("cannot write " + shown + ": " + reason(ENOSPC));
        done += std::size_t(written);
    }
}

OutputFile::OutputFile(std::string target) : target_(std::move(target)), shown_(target_) {
    buffer_.reserve(buffer_bytes);
    if (target_ == "-") {
        shown_ = standard_output;
        const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
            throw arguments::failure(std::string("cannot write ") + standard_output + ": " + reason(EBADF));
        }
        fd_ = STDOUT_FILENO;
        return;
    }
    struct stat status {};
    if (::stat(target_.c_str(), &status) != 0) {
        // A link to a file not there yet is written through: the file is
        // made, never the link replaced.
        target_ = through_links(target_);
    } else {
        if (S_ISDIR(status.st_mode))
            throw arguments::failure("cannot write " + shown_ + ": " + reason(EISDIR));
        if (!S_ISREG(status.st_mode)) {
            // A device or a pipe: there is nothing to rename over it.
            fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd_ < 0) throw arguments::failure("cannot write " + shown_ + ": " + reason(errno));
            owns_fd_ = true;
            return;
        }
        // A link to a file (/dev/stdout redirected to one, too) is written
        // through: the file it names is replaced, never the link.
        struct stat link {};
        char resolved[PATH_MAX];
        if (::lstat(target_.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
            ::realpath(target_.c_str(), resolved)) {
            target_ = resolved;
        }
    }
    std::string pattern = parent_of(target_) + "/" + temporary_name(name_of(target_), ".partial-XXXXXX");
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) throw arguments::failure("cannot write " + shown_ + ": " + reason(errno));
    // mkstemp makes the file private; a finished capture reads like any file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    owns_fd_ = true;
    temporary_ = std::move(pattern);
}

OutputFile::~OutputFile() {
    if (owns_fd_ && fd_ >= 0) ::close(fd_);
    if (!published_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void OutputFile::fail(const char* what, int error) {
    buffer_.clear();
    throw arguments::failure(std::string(what) + " " + shown_ + ": " + reason(error));
}

void OutputFile::flush() {
    if (buffer_.empty()) return;
    try {
        write_all(fd_, buffer_.data(), buffer_.size(), shown_);
    } catch (...) {
        buffer_.clear();
        throw;
    }
    buffer_.clear();
}

void OutputFile::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    written_ += size;
    if (buffer_.size() + size > buffer_bytes) flush();
    if (size >= buffer_bytes) {
        buffer_.assign(bytes, bytes + size);
        flush();
        return;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + size);
}

void OutputFile::finish() {
    flush();
    if (!temporary_.empty() && ::fsync(fd_) != 0) fail("cannot write", errno);
    if (owns_fd_) {
        const int fd = fd_;
        fd_ = -1;
        owns_fd_ = false;
        if (::close(fd) != 0) fail("cannot write", errno);
    }
}

void OutputFile::publish() {
    if (temporary_.empty()) return;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail("cannot create", errno);
    published_ = true;
    sync_directory(parent_of(target_));
}

OutputDirectory::OutputDirectory(std::string path) : path_(std::move(path)) {
    while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
    if (::mkdir(path_.c_str(), 0777) == 0) {
        created_ = true;
        sync_directory(parent_of(path_));
    } else if (errno != EEXIST) {
        throw arguments::failure("cannot create directory " + path_ + ": " + reason(errno));
    }
    struct stat status {};
    if (::stat(path_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        throw arguments::failure("cannot write into " + path_ + ": " + reason(ENOTDIR));
    }
    // Permission bits say little to root; making a file is the real test.
    std::string probe = path_ + "/.phosphor-capture-XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (created_) ::rmdir(path_.c_str());
        throw arguments::failure("cannot write into " + path_ + ": " + reason(error));
    }
    ::close(fd);
    ::unlink(probe.c_str());
}

OutputDirectory::~OutputDirectory() {
    if (created_ && !keep_) ::rmdir(path_.c_str());
}

void write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    OutputFile file(path);
    file.write(bytes.data(), bytes.size());
    file.finish();
    file.publish();
}

}  // namespace output
