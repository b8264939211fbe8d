#include "assets/sine_table.hpp"
#include "background/block_copy.hpp"
#include "background/waves.hpp"

namespace background {

namespace {

constexpr int width = 320;
constexpr int wave_rows = 75;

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

inline Bytes16 load16(const std::uint8_t* from) {
    Bytes16 bytes;
    __builtin_memcpy(&bytes, from, 16);
    return bytes;
}

inline int clamp16(int value) { return value < 0 ? 0 : value > 16 ? 16 : value; }

// The runs that meet one group of sixteen columns: which of its columns
// each one covers, and where their source rows are.
struct GroupSources {
    Bytes16 mask[3];
    int offset[3];  // source minus output, in bytes
    int top[3];
    int bottom[3];
    int count;

    void add(const Run& run, int group_first) {
        const Bytes16 columns = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        const std::uint8_t from = std::uint8_t(clamp16(run.first - group_first));
        const std::uint8_t to = std::uint8_t(clamp16(run.first + run.columns - group_first));
        mask[count] = (Bytes16)(columns >= from) & (Bytes16)(columns < to);
        offset[count] = run.shift * width;
        top[count] = run.top;
        bottom[count] = run.bottom;
        ++count;
    }

    // Rows where every run has a source go the short way; the others keep
    // the pixels that have none.
    void copy_down(const std::uint8_t* from, std::uint8_t* to) const {
        int all_top = top[0];
        int all_bottom = bottom[0];
        for (int i = 1; i < count; ++i) {
            if (top[i] > all_top) all_top = top[i];
            if (bottom[i] < all_bottom) all_bottom = bottom[i];
        }
        for (int y = 0; y < all_top; ++y) copy_edge_row(from, to, y);
        if (count == 1) {
            const std::uint8_t* source = from + all_top * width + offset[0];
            for (int y = all_top; y < all_bottom; ++y, source += width) {
                const Bytes16 pixels = load16(source);
                __builtin_memcpy(to + y * width, &pixels, 16);
            }
        } else if (count == 2) {
            const Bytes16 m0 = mask[0];
            const Bytes16 m1 = mask[1];
            const int o1 = offset[1] - offset[0];
            const std::uint8_t* source = from + all_top * width + offset[0];
            for (int y = all_top; y < all_bottom; ++y, source += width) {
                const Bytes16 pixels = (load16(source) & m0) | (load16(source + o1) & m1);
                __builtin_memcpy(to + y * width, &pixels, 16);
            }
        } else {
            for (int y = all_top; y < all_bottom; ++y) {
                const std::uint8_t* const at = from + y * width;
                const Bytes16 pixels = (load16(at + offset[0]) & mask[0]) | (load16(at + offset[1]) & mask[1]) |
                                       (load16(at + offset[2]) & mask[2]);
                __builtin_memcpy(to + y * width, &pixels, 16);
            }
        }
        for (int y = all_bottom; y < wave_rows; ++y) copy_edge_row(from, to, y);
    }

    void copy_edge_row(const std::uint8_t* from, std::uint8_t* to, int y) const {
        const Bytes16 kept = load16(to + y * width);
        Bytes16 pixels = Bytes16{};
        for (int i = 0; i < count; ++i) {
            const bool has_source = y >= top[i] && y < bottom[i];
            pixels |= (has_source ? load16(from + y * width + offset[i]) : kept) & mask[i];
        }
        __builtin_memcpy(to + y * width, &pixels, 16);
    }
};
#endif

}  // namespace

void apply_row_wave(WaveState& waves, const std::uint8_t* mosaic_buffer, std::uint8_t* row_wave_buffer) {
    if (++waves.row_wave_phase == 180) waves.row_wave_phase = 0;
    // The cursor is read before it moves on. Entries 0-179 are never
    // negative, so the shift is 0 to 31 pixels, and a shifted row runs on
    // into the first pixels of the next one.
    std::uint16_t cursor = waves.row_wave_phase;
    for (int y = 0; y < wave_rows; ++y) {
        const int shift = assets::sine_table[cursor] >> 3;
        if (++cursor == 180) cursor = 0;
        copy_row(row_wave_buffer, mosaic_buffer + shift);
        row_wave_buffer += width;
        mosaic_buffer += width;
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
    Run runs[width];
    int run_count = 0;
    std::uint16_t cursor = waves.column_wave_phase;
    int x = 0;
    while (x < width) {
        // The cursor moves on before it is read.
        if (++cursor == 360) cursor = 0;
        const int shift = assets::sine_table[cursor] >> 6;
        const int first = x;
        for (++x; x < width; ++x) {
            const std::uint16_t next = cursor + 1 == 360 ? 0 : std::uint16_t(cursor + 1);
            if (assets::sine_table[next] >> 6 != shift) break;
            cursor = next;
        }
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
