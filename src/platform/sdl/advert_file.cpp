#include "platform/sdl/advert_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <lz4.h>

#include <cerrno>
#include <cstring>

namespace platform::sdl {

namespace {

// The whole file, or false with errno set.
bool read_whole(const std::string& path, std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = error;
        return false;
    }
    bytes.clear();
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    ::close(fd);
    return true;
}

bool ends_with(const char* text, const char* tail) {
    const std::size_t length = std::strlen(text), tail_length = std::strlen(tail);
    return length >= tail_length && std::strcmp(text + length - tail_length, tail) == 0;
}

}  // namespace

bool read_advert_file(const std::string& path, AdvertFile& advert, std::string& error) {
    if (!read_whole(path, advert.bytes)) {
        error = path + ": cannot read it: " + std::strerror(errno);
        return false;
    }
    const char* name = path.c_str();
    assets::BlockError block_error;
    if (assets::read_block(advert.bytes.data(), advert.bytes.size(), name, advert.tables, block_error))
        return true;
    // Not a whole block in the clear: a DOS program carries it packed (and
    // the packed bytes may hold the block's magic as they stand, which then
    // reads as a block cut short). A file with neither form is refused with
    // the plain block's fault, one with a damaged packed form with that.
    assets::PackedBlock packed{};
    assets::BlockError packed_error;
    if (!assets::find_packed(advert.bytes.data(), advert.bytes.size(), name, packed, packed_error)) {
        error = ends_with(packed_error.message, "no packed advert block") ? block_error.message : packed_error.message;
        return false;
    }
    advert.unpacked.assign(assets::advert_block_bytes, 0);
    const int made = LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data),
                                         reinterpret_cast<char*>(advert.unpacked.data()), int(packed.size),
                                         int(advert.unpacked.size()));
    if (made != int(assets::advert_block_bytes)) {
        error = path + ": damaged packed advert block: it does not unpack into a whole block";
        return false;
    }
    if (assets::read_block(advert.unpacked.data(), advert.unpacked.size(), name, advert.tables, block_error))
        return true;
    error = block_error.message;
    return false;
}

}  // namespace platform::sdl
