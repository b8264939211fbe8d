#include "background/waves.hpp"
#include "assets/layout.hpp"
#include "assets/sine_table.hpp"
#include "background/block_copy.hpp"

namespace background {

namespace {

constexpr int width = assets::row_bytes;
using assets::wave_rows;

// Columns that share a shift of the column wave, and the rows that have a
// source for them.
struct Run {
    int first;  // first column
    int columns;
    int top;     // first row with a source
    int bottom;  // one past the last
    int shift;   // source row minus output row
};

#if !defined(PHOSPHOR_DOS)
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
constexpr int groups_per_row = width / 16;

// Shifts run from -4 to 3 rows, so rows 4-71 have a source in rows 0-74
// for every column; only rows 0-3 and 72-74 may have none.
constexpr int middle_top = 4;
constexpr int middle_bottom = wave_rows - 3;

inline Bytes16 load16(const std::uint8_t* from) {
    Bytes16 bytes;
    __builtin_memcpy(&bytes, from, 16);
    return bytes;
}

inline void store16(std::uint8_t* to, Bytes16 bytes) { __builtin_memcpy(to, &bytes, 16); }

inline int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// The runs that meet one group of sixteen columns: which of its columns
// each one covers, and its shift.
struct GroupSources {
    Bytes16 mask[3];
    int shift[3];
    int count;

    void add(const Run& run, int group_first) {
        const Bytes16 columns = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        const std::uint8_t from = std::uint8_t(clamp(run.first - group_first, 0, 16));
        const std::uint8_t to = std::uint8_t(clamp(run.first + run.columns - group_first, 0, 16));
        mask[count] = (Bytes16)(columns >= from) & (Bytes16)(columns < to);
        shift[count] = run.shift;
        ++count;
    }

    // The rows from `top` to `bottom` as one straight run of loads and
    // stores, with masks and offsets in registers. Near the top and bottom
    // each run reads the nearest row there is, so that the pixels that have
    // a source get it and the others some pixel of rows 0-74, never one
    // from outside them.
    template <int runs, int top, int bottom, bool edge>
    void copy_rows(const std::uint8_t* from, std::uint8_t* to) const {
        const Bytes16 m0 = mask[0];
        const Bytes16 m1 = mask[runs > 1 ? 1 : 0];
        const Bytes16 m2 = mask[runs > 2 ? 2 : 0];
        const int t0 = shift[0];
        const int t1 = shift[runs > 1 ? 1 : 0];
        const int t2 = shift[runs > 2 ? 2 : 0];
#pragma GCC unroll 68
        for (int row = top; row < bottom; ++row) {
            const std::uint8_t* const at = from + row * width;
            const auto source = [&](int t) {
                return edge ? from + clamp(row + t, 0, wave_rows - 1) * width : at + t * width;
            };
            Bytes16 pixels = load16(source(t0));
            if (runs > 1) pixels = (pixels & m0) | (load16(source(t1)) & m1);
            if (runs > 2) pixels |= load16(source(t2)) & m2;
            store16(to + row * width, pixels);
        }
    }

    template <int runs>
    void copy_column(const std::uint8_t* from, std::uint8_t* to) const {
        copy_rows<runs, 0, middle_top, true>(from, to);
        copy_rows<runs, middle_top, middle_bottom, false>(from, to);
        copy_rows<runs, middle_bottom, wave_rows, true>(from, to);
    }

    void copy_down(const std::uint8_t* from, std::uint8_t* to) const {
        if (count == 1)
            copy_column<1>(from, to);
        else if (count == 2)
            copy_column<2>(from, to);
        else
            copy_column<3>(from, to);
    }
};
#endif

}  // namespace

void apply_row_wave(WaveState& waves, const std::uint8_t* mosaic_buffer, std::uint8_t* row_wave_buffer) {
    if (++waves.row_wave_phase == 180) waves.row_wave_phase = 0;
    // The cursor is read before it moves on. Entries 0-179 are never
    // negative, so the shift is 0 to 31 pixels, and a shifted row runs on
    // into the first pixels of the next one.
    // Neighbouring rows with the same shift are one stretch of memory on
    // both sides, and one copy.
    std::uint16_t cursor = waves.row_wave_phase;
    for (int y = 0; y < wave_rows;) {
        const int shift = assets::sine_table[cursor] >> row_wave_bits;
        if (++cursor == 180) cursor = 0;
        int rows = 1;
        for (; y + rows < wave_rows && assets::sine_table[cursor] >> row_wave_bits == shift; ++rows)
            if (++cursor == 180) cursor = 0;
        copy_rows(row_wave_buffer + y * width, mosaic_buffer + y * width + shift, rows);
        y += rows;
    }
}

void apply_column_wave(WaveState& waves, const std::uint8_t* row_wave_buffer,
                       std::uint8_t* column_wave_buffer) {
    waves.column_wave_phase = std::uint16_t(waves.column_wave_phase + 2);
    if (waves.column_wave_phase == 360) waves.column_wave_phase = 0;

    // Neighbouring columns mostly share a shift: a shift of 64ths of the
    // sine holds for 14 columns or more. The runs of equal shift are found
    // first, and then copied down the rows, so the pass moves rows of bytes
    // instead of walking down 320 columns one byte at a time.
    // The cursor moves on before it is read: column x takes entry
    // (phase + 1 + x) mod 360, and phase + 1 + x stays below 720.
    const int start = waves.column_wave_phase + 1;
    const auto shift_of = [start](int x) {
        const int entry = start + x;
        return assets::sine_table[entry < 360 ? entry : entry - 360] >> column_wave_bits;
    };
    Run runs[width];
    int run_count = 0;
    for (int x = 0; x < width;) {
        const int shift = shift_of(x);
        const int first = x;
        // A stretch of equal shift is 14 entries or more, so when the column
        // eight on has this run's shift, every column before it has too.
        for (++x; x + 7 < width && shift_of(x + 7) == shift;) x += 8;
        while (x < width && shift_of(x) == shift) ++x;
        // Rows whose source lies outside rows 0-74 never reach the screen
        // and are left as they are.
        const int top = shift < 0 ? -shift : 0;
        const int bottom = shift > 0 ? wave_rows - shift : wave_rows;
        runs[run_count++] = {first, x - first, top, bottom, shift};
    }

#if defined(PHOSPHOR_DOS)
    // One string move per run and row.
    for (int r = 0; r < run_count; ++r) {
        const Run& run = runs[r];
        copy_run_down(column_wave_buffer + run.top * width + run.first,
                      row_wave_buffer + (run.top + run.shift) * width + run.first, unsigned(run.columns),
                      run.bottom - run.top);
    }
#else
    // Sixteen columns at a time, down the rows: a group of sixteen columns
    // meets one to three runs (runs are 14 columns or more, except at the
    // ends of the row) and takes each one's pixels from the same source row
    // offset in every row. The masks and offsets stay in registers all the
    // way down, and every store is one whole group, where copying each run
    // on its own would cost two or three stores per group.
    const Run* run = runs;
    for (int g = 0; g < groups_per_row; ++g) {
        const int first = 16 * g;
        while (run->first + run->columns <= first) ++run;
        GroupSources group{};
        for (const Run* r = run; r < runs + run_count && r->first < first + 16; ++r) group.add(*r, first);
        group.copy_down(row_wave_buffer + first, column_wave_buffer + first);
    }
#endif
}

}  // namespace background
