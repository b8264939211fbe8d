// Unpacking an LZ4 block (the raw block format, no frame): sequences of a
// token, literals copied as they stand and a match copied from up to 64 KB
// back in the output. Byte by byte and always forward, so the packed bytes
// may lie at the end of the same buffer the output grows into (LZ4 keeps the
// output behind the input when the buffer is larger than the output by a
// 256th of the input and 32 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

// Unpacks `in` into `out`; true when it fills exactly `out_size` bytes and
// ends with the last literals. Damaged input fails without writing outside
// `out` or reading outside `in`.
inline bool unpack_lz4(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out, std::size_t out_size) {
    const std::uint8_t* const in_end = in + in_size;
    std::uint8_t* const out_start = out;
    std::uint8_t* const out_end = out + out_size;
    // A length of 15 in the token goes on in bytes of up to 255 each.
    auto length = [&](std::size_t nibble, std::size_t& value) {
        value = nibble;
        if (nibble != 15) return true;
        for (;;) {
            if (in == in_end) return false;
            const std::uint8_t more = *in++;
            value += more;
            if (more != 255) return true;
        }
    };
    while (in != in_end) {
        const std::uint8_t token = *in++;
        std::size_t literals;
        if (!length(token >> 4, literals)) return false;
        if (literals > std::size_t(in_end - in) || literals > std::size_t(out_end - out)) return false;
        for (std::size_t i = 0; i < literals; ++i) *out++ = *in++;
        if (in == in_end) break;  // the last sequence has no match
        if (in_end - in < 2) return false;
        const std::size_t offset = std::size_t(in[0]) | std::size_t(in[1]) << 8;
        in += 2;
        std::size_t match;
        if (!length(token & 15, match)) return false;
        match += 4;
        if (offset == 0 || offset > std::size_t(out - out_start) || match > std::size_t(out_end - out))
            return false;
        const std::uint8_t* from = out - offset;
        for (std::size_t i = 0; i < match; ++i) *out++ = *from++;
    }
    return out == out_end;
}

}  // namespace dos
