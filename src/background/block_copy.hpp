// Copies done in wide moves, chosen per machine. The passes copy many rows
// of 320 bytes and many runs of a few dozen.
//
// On the 386 in real mode (PHOSPHOR_DOS, set by the DOS toolchain) one
// string move with 32-bit addressing copies a whole row or run: the setup
// is a few instructions and every further 4 bytes costs one repetition,
// where a loop of moves would cost several instructions per word.
//
// Elsewhere a compiler left to itself turns a fixed-size row copy into a
// string instruction with a slow start, or a short copy of unknown length
// into a call, either of which costs more than the bytes; 16-byte moves
// are one load and one store each on every host that runs the intro.
#pragma once

#include <cstdint>

#include "assets/layout.hpp"

namespace background {

#if defined(PHOSPHOR_DOS)

// n bytes from `from` to `to`, 4 at a time and the rest singly. ESI, EDI and
// ECX address every buffer, also those past the program's first 64 KB.
inline void copy_bytes(std::uint8_t* to, const std::uint8_t* from, unsigned n) {
    unsigned words = n >> 2;
    asm volatile(
        "addr32 rep movsl\n\t"
        "movl %[rest], %%ecx\n\t"
        "addr32 rep movsb"
        : "+D"(to), "+S"(from), "+c"(words)
        : [rest] "r"(n & 3u)
        : "memory");
}

// A run of n bytes in each of `rows` rows of 320, between two buffers that
// do not overlap.
inline void copy_run_down(std::uint8_t* to, const std::uint8_t* from, unsigned n, int rows) {
    for (; rows > 0; --rows, to += assets::row_bytes, from += assets::row_bytes) copy_bytes(to, from, n);
}

// One 320-byte row between two buffers that do not overlap: 80 words.
inline void copy_row(std::uint8_t* to, const std::uint8_t* from) {
    unsigned words = assets::row_bytes / 4;
    asm volatile("addr32 rep movsl" : "+D"(to), "+S"(from), "+c"(words) : : "memory");
}

// `rows` whole rows of 320 bytes laid end to end: one string move.
inline void copy_rows(std::uint8_t* to, const std::uint8_t* from, int rows) {
    copy_bytes(to, from, unsigned(assets::row_bytes * rows));
}

#else

// A run of n bytes in each of `rows` rows of 320, between two buffers that
// do not overlap; the moves are chosen once for all the rows. The last
// wide move of a run may overlap the one before it: it writes the same
// bytes again and never touches a byte outside the run on either side.
inline void copy_run_down(std::uint8_t* to, const std::uint8_t* from, unsigned n, int rows) {
    if (n >= 16) {
        for (; rows > 0; --rows, to += assets::row_bytes, from += assets::row_bytes) {
            unsigned done = 0;
            for (; done + 16 <= n; done += 16) __builtin_memcpy(to + done, from + done, 16);
            if (done < n) __builtin_memcpy(to + n - 16, from + n - 16, 16);
        }
    } else if (n >= 8) {
        for (; rows > 0; --rows, to += assets::row_bytes, from += assets::row_bytes) {
            __builtin_memcpy(to, from, 8);
            __builtin_memcpy(to + n - 8, from + n - 8, 8);
        }
    } else if (n >= 4) {
        for (; rows > 0; --rows, to += assets::row_bytes, from += assets::row_bytes) {
            __builtin_memcpy(to, from, 4);
            __builtin_memcpy(to + n - 4, from + n - 4, 4);
        }
    } else {
        for (; rows > 0; --rows, to += assets::row_bytes, from += assets::row_bytes)
            for (unsigned i = 0; i < n; ++i) to[i] = from[i];
    }
}

// One 320-byte row between two buffers that do not overlap.
inline void copy_row(std::uint8_t* to, const std::uint8_t* from) {
#pragma GCC unroll 20
    for (int done = 0; done < assets::row_bytes; done += 16) __builtin_memcpy(to + done, from + done, 16);
}

// `rows` whole rows of 320 bytes laid end to end, between two buffers that
// do not overlap: the library's block copy, which moves them 32 bytes or
// more at a time where the machine can.
inline void copy_rows(std::uint8_t* to, const std::uint8_t* from, int rows) {
    __builtin_memcpy(to, from, unsigned(assets::row_bytes * rows));
}

#endif

}  // namespace background
