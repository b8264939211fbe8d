// An advert file read from the disk, apart from the reading of its bytes
// (advert_file.cpp), which the advert maker's web page shares: the page has
// no disk, and no exceptions to meet a stream buffer's.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/advert/advert_file.hpp"

namespace advert {

bool read_advert_file(const std::string& path, Block& block, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read: " + std::strerror(errno);
        return false;
    }
    // Read piece by piece, so that a file past the limit, or one without
    // end (a device, a pipe), is refused once its bytes pass the limit. A
    // read error (a folder opens, then fails to read) may come out of the
    // stream buffer as an exception, whatever the stream's mask says.
    std::vector<std::uint8_t> bytes;
    std::vector<char> piece(1 << 16);
    try {
        while (in) {
            in.read(piece.data(), std::streamsize(piece.size()));
            const std::size_t got = std::size_t(in.gcount());
            if (got > max_advert_file_bytes - bytes.size()) {
                error = path + ": larger than 16 MB, more than any file that carries an advert";
                return false;
            }
            bytes.insert(bytes.end(), piece.begin(), piece.begin() + std::ptrdiff_t(got));
        }
    } catch (const std::ios_base::failure&) {
        const int reason = errno;
        in.setstate(std::ios::badbit);
        errno = reason;
    }
    if (in.bad()) {
        error = path + ": cannot read: " + std::strerror(errno);
        return false;
    }
    return read_advert(bytes.data(), bytes.size(), path, block, error);
}

}  // namespace advert
