// An advert file read from the disk, apart from the reading of its bytes
// (advert_file.cpp), which the advert maker's web page shares: the page has
// no disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "host/advert/advert_file.hpp"

namespace advert {

bool read_file_up_to(const std::string& path, std::size_t limit, const char* more_than,
                     std::vector<std::uint8_t>& bytes, std::string& error) {
    const auto cannot_read = [&](int reason) {
        error = path + ": cannot read: " + std::strerror(reason);
        return false;
    };
    const auto too_large = [&] {
        error = advert::too_large(path, limit, more_than);
        return false;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return cannot_read(errno);
    struct Closed {
        int fd;
        ~Closed() { ::close(fd); }
    } closed{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0) return cannot_read(errno);
    if (S_ISDIR(status.st_mode)) return cannot_read(EISDIR);
    // A file known to be too large is refused unread; a device or a pipe,
    // which may have no end, once its bytes pass the limit.
    if (S_ISREG(status.st_mode) && std::uint64_t(status.st_size) > limit) return too_large();
    bytes.clear();
    try {
        if (S_ISREG(status.st_mode)) bytes.reserve(std::size_t(status.st_size));
        std::uint8_t piece[1 << 16];
        for (;;) {
            const ssize_t got = ::read(fd, piece, sizeof piece);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return cannot_read(errno);
            if (got == 0) return true;
            if (std::size_t(got) > limit - bytes.size()) return too_large();
            bytes.insert(bytes.end(), piece, piece + got);
        }
    } catch (const std::bad_alloc&) {
        bytes = {};
        return cannot_read(ENOMEM);
    }
}

bool read_advert_file(const std::string& path, Block& block, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!read_file_up_to(path, max_advert_file_bytes, any_advert_file, bytes, error)) return false;
    return read_advert(bytes.data(), bytes.size(), path, block, error);
}

}  // namespace advert
