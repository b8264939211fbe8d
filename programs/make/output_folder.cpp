#include "programs/make/output_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "host/output/output_file.hpp"

namespace make {

namespace {

// What the folder being made holds, for the signal handler, which may only
// unlink and rmdir: fixed storage, and an entry counts once it is complete.
struct Made {
    static constexpr int most = 64;
    char paths[most][4096];
    bool folder[most];
    volatile sig_atomic_t count;
    volatile sig_atomic_t active;
};
Made made{};

constexpr int caught[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[3];

void remove_made() {
    for (int i = made.count - 1; i >= 0; --i) {
        if (made.folder[i]) {
            ::rmdir(made.paths[i]);
        } else {
            ::unlink(made.paths[i]);
        }
    }
    made.count = 0;
}

extern "C" void on_signal(int signal) {
    if (made.active) remove_made();
    made.active = 0;
    // Then end as the signal would have ended the program.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    ::raise(signal);
}

void remember(const std::string& path, bool folder) {
    if (made.count == Made::most || path.size() >= sizeof made.paths[0])
        throw arguments::failure("too many or too long paths in " + path);
    std::memcpy(made.paths[made.count], path.c_str(), path.size() + 1);
    made.folder[made.count] = folder;
    made.count = made.count + 1;
}

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
    throw arguments::failure("cannot " + what + " " + path + ": " + std::strerror(error));
}

void sync_path(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail("open", path, errno);
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0 && error != EINVAL) fail("flush", path, error);
}

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// A descriptor closed when it goes.
class Descriptor {
   public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

   private:
    int fd_;
};

// ---- What may be replaced ----------------------------------------------------

constexpr const char* never = "; --force never replaces it";
constexpr const char* only_ours =
    "; --force replaces only a folder phosphor-make made, holding only its own files";
constexpr std::size_t most_mark_bytes = 64 * 1024;

// A path with every link in it followed; for a path that does not exist,
// its absolute form, "." and ".." taken away.
std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer)) return buffer;
    return without_trailing_slashes(std::filesystem::absolute(path).lexically_normal().string());
}

// `path` is `folder` or lies somewhere inside it.
bool within(const std::string& path, const std::string& folder) {
    if (folder == "/") return true;
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

// The root of a file system mounted on `name` in the folder `at` (on
// `device`), a bind mount of the same one too.
bool mount_root(int at, const char* name, const struct stat& status, dev_t device) {
    if (status.st_dev != device) return true;
    struct statx extended {};
    return ::statx(at, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &extended) == 0 &&
           (extended.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
           (extended.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// An entry that the file system will not let anyone remove or empty: one
// marked immutable or append-only.
bool kept_by_its_flags(int at, const char* name) {
    const Descriptor fd(::openat(at, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    long flags = 0;
    if (fd.get() < 0 || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
    return (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

// A line of the mark names a path inside the folder: parts that are
// neither empty, "." nor "..", a folder with a '/' after them.
bool inside_path(const std::string& line) {
    std::string path = line;
    if (!path.empty() && path.back() == '/') path.pop_back();
    if (path.empty()) return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('/', start);
        const std::string part =
            path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// What the mark lists: each folder, and each file with its size and CRC-32
// as written ("89ABCDEF 1234 web/page.js").
struct Mark {
    struct File {
        std::uint64_t size;
        std::uint32_t crc;
    };
    std::set<std::string> folders;  // with their '/'
    std::map<std::string, File> files;
};

std::string mark_line(const std::string& relative, std::uint64_t size, std::uint32_t crc) {
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "%08X %llu ", crc, static_cast<unsigned long long>(size));
    return numbers + relative;
}

bool read_mark_line(const std::string& line, Mark& mark) {
    if (!line.empty() && line.back() == '/') {
        if (!inside_path(line)) return false;
        mark.folders.insert(line);
        return true;
    }
    const std::size_t first = line.find(' '),
                      second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (first != 8 || second == std::string::npos || second == first + 1 || second - first > 21) return false;
    for (std::size_t k = 0; k < second; ++k) {
        const char c = line[k];
        const bool fits = k < first ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                                    : k == first || (c >= '0' && c <= '9');
        if (!fits) return false;
    }
    const std::string path = line.substr(second + 1);
    if (!inside_path(path)) return false;
    mark.files[path] = {std::strtoull(line.c_str() + first + 1, nullptr, 10),
                        std::uint32_t(std::strtoul(line.substr(0, first).c_str(), nullptr, 16))};
    return true;
}

// The mark of the folder `fd`, or a refusal.
Mark read_mark(int fd, const std::string& head) {
    const Descriptor file(::openat(fd, mark_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw arguments::placed_refusal(head + "has no mark " + mark_name +
                                        ", so phosphor-make did not make it" + only_ours);
    std::string text;
    char piece[4096];
    for (ssize_t got;
         text.size() <= most_mark_bytes && (got = ::read(file.get(), piece, sizeof piece)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0)
            throw arguments::failure(head + "cannot read its mark " + mark_name + ": " +
                                     std::strerror(errno));
        text.append(piece, std::size_t(got));
    }
    const std::string damaged = head + "its mark " + mark_name + " is not phosphor-make's" + only_ours;
    if (text.size() > most_mark_bytes || text.empty() || text.back() != '\n')
        throw arguments::placed_refusal(damaged);
    Mark mark;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (start == 0 ? line != mark_heading : !read_mark_line(line, mark))
            throw arguments::placed_refusal(damaged);
    }
    return mark;
}

// The file `name` in the folder `at` holds what the mark says was written.
bool as_written(int at, const char* name, const struct stat& status, const Mark::File& written) {
    if (std::uint64_t(status.st_size) != written.size) return false;
    const Descriptor fd(::openat(at, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) return false;
    uLong crc = ::crc32(0, nullptr, 0);
    std::uint8_t piece[1 << 16];
    for (ssize_t got; (got = ::read(fd.get(), piece, sizeof piece)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        crc = ::crc32(crc, piece, uInt(got));
    }
    return crc == written.crc;
}

// The walk through a folder to be replaced: checking that it holds only
// what its mark lists, on its own file system, all of it removable; or
// removing it, entry by entry, never following a link or crossing a mount.
struct Walk {
    enum class Pass { check, remove };
    Pass pass;
    std::string head;   // "--out DIR: ", for the messages
    std::string shown;  // the folder as the user named it
    std::string path;   // where it lies now
    dev_t device;
    Mark mark;
    std::size_t removed = 0;
    std::string failed;  // the entry that could not be removed
};

void walk_folder(Walk& walk, int fd, const std::string& prefix) {
    std::vector<std::string> names;
    {
        DIR* dir = ::fdopendir(::dup(fd));
        if (dir == nullptr)
            throw arguments::failure(walk.head + "cannot read " + walk.shown + "/" + prefix + ": " +
                                     std::strerror(errno));
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (prefix.empty() && name == mark_name) continue;
        const std::string relative = prefix + name;
        struct stat status {};
        if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            throw arguments::failure(walk.head + "cannot read " + walk.shown + "/" + relative + ": " +
                                     std::strerror(errno));
        const bool folder = S_ISDIR(status.st_mode);
        const auto file = walk.mark.files.find(relative);
        const bool ours = folder ? walk.mark.folders.count(relative + "/") != 0
                                 : S_ISREG(status.st_mode) && file != walk.mark.files.end();
        if (!ours) {
            throw arguments::placed_refusal(walk.head + "holds " + relative +
                                            (S_ISLNK(status.st_mode) ? ", a link," : ",") +
                                            " which phosphor-make did not write there" + only_ours);
        }
        if (mount_root(fd, name.c_str(), status, walk.device))
            throw arguments::placed_refusal(walk.head + walk.shown + "/" + relative +
                                            " is another file system mounted there" + never);
        if (folder) {
            const Descriptor inner(
                ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (inner.get() < 0)
                throw arguments::failure(walk.head + "cannot read " + walk.shown + "/" + relative + ": " +
                                         std::strerror(errno));
            if (walk.pass == Walk::Pass::check &&
                ::faccessat(AT_FDCWD, (walk.path + "/" + relative).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
                throw arguments::failure(walk.head + "cannot remove the files in " + walk.shown + "/" +
                                         relative + ": " + std::strerror(errno));
            }
            walk_folder(walk, inner.get(), relative + "/");
        }
        if (walk.pass == Walk::Pass::check) {
            if (!folder && !as_written(fd, name.c_str(), status, file->second))
                throw arguments::placed_refusal(walk.head + "holds " + relative +
                                                ", changed since phosphor-make wrote it" + only_ours);
            if (kept_by_its_flags(fd, name.c_str()))
                throw arguments::failure(walk.head + "cannot remove " + walk.shown + "/" + relative + ": " +
                                         std::strerror(EPERM));
            continue;
        }
        if (::unlinkat(fd, name.c_str(), folder ? AT_REMOVEDIR : 0) != 0) {
            walk.failed = relative;
            throw arguments::failure(std::strerror(errno));
        }
        ++walk.removed;
    }
}

// The walk over the folder at `path`, named `shown` in messages.
Walk walk_of(Walk::Pass pass, const std::string& shown, const std::string& path, int fd,
             const struct stat& status) {
    Walk walk{pass, "--out " + shown + ": ", shown, path, status.st_dev, {}, 0, {}};
    walk.mark = read_mark(fd, walk.head);
    return walk;
}

// Removes the listed files of the folder at `path` (an old one moved
// aside), the mark last and then the folder itself. A failure names what
// could not be removed; `removed` counts what was.
void remove_listed(const std::string& shown, const std::string& path, std::size_t& removed) {
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0) fail("remove the old", shown, errno);
    Walk walk = walk_of(Walk::Pass::remove, shown, path, fd.get(), status);
    try {
        walk_folder(walk, fd.get(), "");
    } catch (const arguments::Fault& error) {
        removed = walk.removed;
        if (error.kind() == arguments::Fault::Kind::failure)
            throw arguments::failure("cannot remove the old " + shown + "/" + walk.failed + ": " +
                                     error.what());
        throw arguments::failure(std::string("cannot remove the old ") + shown + ": " + error.what());
    } catch (const std::exception& error) {
        removed = walk.removed;
        throw arguments::failure(std::string("cannot remove the old ") + shown + ": " + error.what());
    }
    removed = walk.removed;
    if (::unlinkat(fd.get(), mark_name, 0) != 0) fail("remove the old", shown + "/" + mark_name, errno);
    ++removed;
    if (::rmdir(path.c_str()) != 0) fail("remove the old", shown, errno);
}

}  // namespace

void check_replaceable(const std::string& target, const std::vector<std::string>& inputs) {
    const std::string path = without_trailing_slashes(target);
    const std::string head = "--out " + target + ": ";
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return;
    if (!S_ISDIR(status.st_mode)) throw arguments::placed_refusal(head + "exists and is not a folder");
    const std::string folder = resolved(path);
    if (folder == "/") throw arguments::placed_refusal(head + "is the root folder" + never);
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here) && within(resolved(here), folder))
        throw arguments::placed_refusal(head + (resolved(here) == folder ? "is" : "holds") +
                                        " the current folder" + never);
    const char* home = ::getenv("HOME");
    if (home && *home && within(resolved(home), folder))
        throw arguments::placed_refusal(head + (resolved(home) == folder ? "is" : "holds") +
                                        " the home folder" + never);
    for (const std::string& input : inputs)
        if (within(resolved(input), folder))
            throw arguments::placed_refusal(head + "holds the input " + input + never);

    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0)
        throw arguments::failure(head + "cannot read it: " + std::strerror(errno));
    struct stat above {};
    if (::stat((folder + "/..").c_str(), &above) != 0)
        throw arguments::failure(head + "cannot read the folder it is in: " + std::strerror(errno));
    if (mount_root(AT_FDCWD, folder.c_str(), status, above.st_dev) ||
        (status.st_dev == above.st_dev && status.st_ino == above.st_ino))
        throw arguments::placed_refusal(head + "is a mount point" + never);

    Walk walk = walk_of(Walk::Pass::check, target, path, fd.get(), status);
    walk_folder(walk, fd.get(), "");
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        throw arguments::failure(head + "cannot remove the files in it: " + std::strerror(errno));
    if (kept_by_its_flags(AT_FDCWD, path.c_str()) || kept_by_its_flags(fd.get(), mark_name))
        throw arguments::failure(head + "cannot remove it: " + std::strerror(EPERM));
}

HeldSignals::HeldSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : caught) sigaddset(&set, signal);
    ::pthread_sigmask(SIG_BLOCK, &set, &old_);
}

HeldSignals::~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

OutputFolder::OutputFolder(std::string target) : target_(without_trailing_slashes(std::move(target))) {
    if (made.active) throw arguments::failure("one output folder at a time");
    std::string pattern =
        output::parent_of(target_) + "/" + output::temporary_name(output::name_of(target_), ".XXXXXX");
    {
        HeldSignals held;
        if (::mkdtemp(pattern.data()) == nullptr) fail("make a folder beside", target_, errno);
        // mkdtemp keeps the folder to its owner; the folder made is as open
        // as any other the user makes.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(pattern.c_str(), 0777 & ~mask);
        temporary_ = pattern;
        made.count = 0;
        remember(temporary_, true);
        made.active = 1;
        struct sigaction handler {};
        handler.sa_handler = on_signal;
        sigemptyset(&handler.sa_mask);
        for (const int signal : caught) sigaddset(&handler.sa_mask, signal);
        for (int i = 0; i < 3; ++i) ::sigaction(caught[i], &handler, &previous[i]);
    }
}

OutputFolder::~OutputFolder() {
    close_files();
    HeldSignals held;
    if (!committed_) remove_made();
    made.count = 0;
    made.active = 0;
    for (int i = 0; i < 3; ++i) ::sigaction(caught[i], &previous[i], nullptr);
}

void OutputFolder::make_folder(const std::string& relative) {
    const std::string path = temporary_ + "/" + relative;
    {
        HeldSignals held;
        if (::mkdir(path.c_str(), 0777) != 0) fail("make", path, errno);
        remember(path, true);
    }
    written_.push_back(relative + "/");
}

void OutputFolder::write(const std::string& relative, const void* data, std::size_t size) {
    const std::string path = temporary_ + "/" + relative;
    int fd;
    {
        HeldSignals held;
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) fail("make", path, errno);
        remember(path, false);
    }
    unflushed_.push_back({fd, path});
    const auto* bytes = static_cast<const unsigned char*>(data);
    // zlib's CRC-32, the zip one, several bytes a step.
    if (relative != mark_name)
        written_.push_back(mark_line(relative, size, std::uint32_t(::crc32_z(0, bytes, size))));
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, bytes + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) fail("write", path, written < 0 ? errno : ENOSPC);
        done += std::size_t(written);
    }
    // The disk starts on the file now; commit waits until it is there.
    // Flushed one by one, each file was a journal commit of its own, where
    // the files already on their way go out with the first.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void OutputFolder::flush_files() {
    while (!unflushed_.empty()) {
        const Unflushed file = unflushed_.front();
        unflushed_.erase(unflushed_.begin());
        const int result = ::fsync(file.fd);
        const int error = errno;
        if (::close(file.fd) != 0 && result == 0) fail("write", file.path, errno);
        if (result != 0) fail("flush", file.path, error);
    }
}

void OutputFolder::close_files() {
    for (const Unflushed& file : unflushed_) ::close(file.fd);
    unflushed_.clear();
}

void OutputFolder::commit(bool replace, const std::vector<std::string>& inputs) {
    std::string mark = std::string(mark_heading) + "\n";
    for (const std::string& entry : written_) mark += entry + "\n";
    write(mark_name, mark.data(), mark.size());
    // Every file, then the folders' entries, reach the disk before the
    // folder is put in place.
    flush_files();
    for (int i = made.count - 1; i >= 0; --i)
        if (made.folder[i]) sync_path(made.paths[i]);

    HeldSignals held;
    const std::string parent = output::parent_of(target_);
    std::string old;  // where the replaced folder went
    bool exchanged = false;
    struct stat status;
    if (::lstat(target_.c_str(), &status) == 0) {
        if (!replace) throw arguments::failure(target_ + " exists; --force replaces it");
        check_replaceable(target_, inputs);
        // The new folder in and the old one out in one step; the old one
        // then lies at the temporary name.
        if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
            old = temporary_;
            exchanged = true;
        } else {
            if (errno != EINVAL && errno != ENOSYS) fail("replace", target_, errno);
            // A file system without the exchange: the old one aside first.
            const std::string suffix = temporary_.substr(temporary_.size() - 6);
            old = parent + "/" + output::temporary_name(output::name_of(target_), ".old-" + suffix);
            if (::rename(target_.c_str(), old.c_str()) != 0) fail("move away", target_, errno);
            if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
                const int error = errno;
                ::rename(old.c_str(), target_.c_str());
                fail("replace", target_, error);
            }
        }
    } else if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) throw arguments::failure(target_ + " exists; --force replaces it");
        if (errno != EINVAL && errno != ENOSYS) fail("make", target_, errno);
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail("make", target_, errno);
    }
    if (!old.empty()) {
        std::size_t removed = 0;
        try {
            remove_listed(target_, old, removed);
        } catch (const arguments::Fault& error) {
            // The old folder goes back, with what could not be removed of
            // it, and the new one is removed as if never committed.
            const bool back = exchanged ? ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(),
                                                      RENAME_EXCHANGE) == 0
                                        : ::rename(target_.c_str(), temporary_.c_str()) == 0 &&
                                              ::rename(old.c_str(), target_.c_str()) == 0;
            if (!back) {
                // Neither folder may be touched any more: the new one stays.
                committed_ = true;
                made.count = 0;
                made.active = 0;
                throw arguments::failure(std::string(error.what()) + "; what is left of it is " + old);
            }
            throw arguments::failure(std::string(error.what()) +
                                     (removed == 0 ? "; " + target_ + " is left as it was"
                                                   : "; " + target_ + " keeps what is left of it"));
        }
    }
    committed_ = true;
    made.count = 0;
    made.active = 0;
    sync_path(parent);
}

}  // namespace make
