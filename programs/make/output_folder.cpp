#include "programs/make/output_folder.hpp"

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

std::string parent_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

int remove_entry(const char* path, const struct stat*, int type, struct FTW*) {
    return type == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

void remove_tree(const std::string& path) {
    ::nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime.
class HeldSignals {
public:
    HeldSignals() {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : caught) sigaddset(&set, signal);
        ::sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~HeldSignals() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

}  // namespace

OutputFolder::OutputFolder(std::string target) : target_(without_trailing_slashes(std::move(target))) {
    if (made.active) throw arguments::failure("one output folder at a time");
    const auto slash = target_.find_last_of('/');
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::string pattern = parent_of(target_) + "/." + base + ".XXXXXX";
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
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, bytes + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : ENOSPC;
            ::close(fd);
            fail("write", path, error);
        }
        done += std::size_t(written);
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        fail("flush", path, error);
    }
    if (::close(fd) != 0) fail("write", path, errno);
}

void OutputFolder::commit(bool replace) {
    // The folders' entries reach the disk before the folder is put in place.
    for (int i = made.count - 1; i >= 0; --i)
        if (made.folder[i]) sync_path(made.paths[i]);

    HeldSignals held;
    const std::string parent = parent_of(target_);
    std::string old;  // where the replaced folder went
    struct stat status;
    if (::lstat(target_.c_str(), &status) == 0) {
        if (!replace) throw arguments::failure(target_ + " exists; --force replaces it");
        if (!S_ISDIR(status.st_mode)) throw arguments::failure(target_ + " exists and is not a folder");
        // The new folder in and the old one out in one step; the old one
        // then lies at the temporary name.
        if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
            old = temporary_;
        } else {
            if (errno != EINVAL && errno != ENOSYS) fail("replace", target_, errno);
            // A file system without the exchange: the old one aside first.
            old = parent + "/.old" + temporary_.substr(temporary_.find_last_of('/') + 1);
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
    committed_ = true;
    made.count = 0;
    made.active = 0;
    if (!old.empty()) remove_tree(old);
    sync_path(parent);
}

}  // namespace make
