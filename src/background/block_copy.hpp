// Copies done in wide moves. The passes copy many rows of 320 bytes and
// many runs of a few dozen; a compiler left to itself turns a fixed-size
// row copy into a string instruction with a slow start, or a short copy of
// unknown length into a call, either of which costs more than the bytes.
#pragma once

#include <cstdint>

namespace background {

// Copies one 320-byte row between two buffers that do not overlap.
inline void copy_row(std::uint8_t* to, const std::uint8_t* from) {
#pragma GCC unroll 20
    for (int done = 0; done < 320; done += 16) __builtin_memcpy(to + done, from + done, 16);
}

// Copies a run of n bytes in each of `rows` rows of 320, between two
// buffers that do not overlap; the moves are chosen once for all the rows.
// The last wide move of a run may overlap the one before it: it writes the
// same bytes again and never touches a byte outside the run on either side.
inline void copy_run_down(std::uint8_t* to, const std::uint8_t* from, unsigned n, int rows) {
    if (n >= 16) {
        for (; rows > 0; --rows, to += 320, from += 320) {
            unsigned done = 0;
            for (; done + 16 <= n; done += 16) __builtin_memcpy(to + done, from + done, 16);
            if (done < n) __builtin_memcpy(to + n - 16, from + n - 16, 16);
        }
    } else if (n >= 8) {
        for (; rows > 0; --rows, to += 320, from += 320) {
            __builtin_memcpy(to, from, 8);
            __builtin_memcpy(to + n - 8, from + n - 8, 8);
        }
    } else if (n >= 4) {
        for (; rows > 0; --rows, to += 320, from += 320) {
            __builtin_memcpy(to, from, 4);
            __builtin_memcpy(to + n - 4, from + n - 4, 4);
        }
    } else {
        for (; rows > 0; --rows, to += 320, from += 320)
            for (unsigned i = 0; i < n; ++i) to[i] = from[i];
    }
}

}  // namespace background
