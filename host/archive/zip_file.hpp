// A zip archive made in memory by libzip, as DOS unzippers of the early
// nineties read it: each file deflated (PKZIP 2's method), its name as
// given, the DOS date and time, a DOS system of origin with no attributes,
// no extra fields and no data descriptor.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace archive {

// libzip could not make the archive; the message says why.
class ZipError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
};

struct ZipEntry {
    std::string name;
    const std::uint8_t* data;
    std::size_t size;
};

// The archive of the entries, in their order, deflated at `level` (zlib's
// 1-9), every file dated `dos_date` and `dos_time` (the headers' MS-DOS
// format). Throws ZipError.
std::vector<std::uint8_t> zip(const std::vector<ZipEntry>& entries, int level, std::uint16_t dos_date,
                              std::uint16_t dos_time);

}  // namespace archive
