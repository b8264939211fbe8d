#include "assets/layout.hpp"
#include "background/block_copy.hpp"
#include "background/zoom.hpp"

namespace background {

namespace {

constexpr int width = assets::picture_width;
using assets::mosaic_rows;

// Moves a decimal carry accumulator on by one block and returns the block's
// length: zoom_whole pixels, one more whenever the tenths add up past ten.
// The accumulator stays below 10 and zoom_tenths is at most 10, so one
// subtraction always suffices.
inline unsigned next_block(const ZoomState& zoom, std::uint8_t& accumulator) {
    unsigned length = zoom.zoom_whole;
    accumulator = std::uint8_t(accumulator + zoom.zoom_tenths);
    if (accumulator >= 10) {
        accumulator = std::uint8_t(accumulator - 10);
        ++length;
    }
    return length;
}

// The blocks along a row, worked out once per frame: the same edges serve
// every row.
struct Blocks {
    std::uint16_t start[width + 1];  // first column of each block, then 320
    unsigned count;
};

void find_blocks(const ZoomState& zoom, Blocks& blocks) {
    blocks.count = 0;
    std::uint8_t accumulator = 0;
    for (unsigned x = 0; x < width; x += next_block(zoom, accumulator))
        blocks.start[blocks.count++] = std::uint16_t(x);
    blocks.start[blocks.count] = width;
}

// The pitch decides the widest block: whole pixels, or one more.
unsigned widest_block(const ZoomState& zoom) { return zoom.zoom_whole + (zoom.zoom_tenths != 0 ? 1u : 0u); }

// Blocks of up to sizeof(Word) pixels: each is one picture byte spread over
// a whole word, stored at the block's first column. The next block's store
// overwrites whatever ran past this block's end. The blocks whose words
// would reach past the row are filled byte by byte.
template <typename Word, int words>
void spread_blocks(const Blocks& blocks, const std::uint8_t* source, std::uint8_t* row) {
    constexpr unsigned reach = sizeof(Word) * words;
    // Only the last few blocks' words reach past the row.
    unsigned whole = blocks.count;
    while (whole > 0 && blocks.start[whole - 1] + reach > width) --whole;
    unsigned k = 0;
#pragma GCC unroll 4
    for (; k < whole; ++k) {
        const unsigned column = blocks.start[k];
        const Word spread = Word(source[column]) * Word(0x0101010101010101ull);
        for (int w = 0; w < words; ++w)
            __builtin_memcpy(row + column + sizeof(Word) * w, &spread, sizeof(Word));
    }
    for (; k < blocks.count; ++k)
        for (unsigned x = blocks.start[k]; x < blocks.start[k + 1]; ++x) row[x] = source[blocks.start[k]];
}

#if defined(PHOSPHOR_DOS)

// Every block takes the picture pixel at its first column, which is where
// it starts in the mosaic too. With blocks of one or two pixels the row is
// therefore the picture row, except that the second pixel of each 2-pixel
// block repeats the first: one string move and a byte per repeat.
struct Repeats {
    std::uint16_t column[width / 2];
    unsigned count;
};

void copy_with_repeats(const Repeats& repeats, const std::uint8_t* source, std::uint8_t* row) {
    copy_row(row, source);
    for (unsigned k = 0; k < repeats.count; ++k) {
        const unsigned column = repeats.column[k];
        row[column] = source[column - 1];
    }
}

// The first row of a band, from the picture row at its top edge.
struct RowMaker {
    Blocks blocks;
    Repeats repeats;
    unsigned widest;

    void prepare(const ZoomState& zoom) {
        widest = widest_block(zoom);
        find_blocks(zoom, blocks);
        repeats.count = 0;
        if (widest > 2) return;
        for (unsigned k = 0; k < blocks.count; ++k)
            if (blocks.start[k + 1] - blocks.start[k] == 2)
                repeats.column[repeats.count++] = std::uint16_t(blocks.start[k] + 1);
    }

    void make(const std::uint8_t* source, std::uint8_t* row, bool) const {
        if (widest <= 2)
            copy_with_repeats(repeats, source, row);
        else if (widest <= 4)
            spread_blocks<std::uint32_t, 1>(blocks, source, row);
        else if (widest <= 8)
            spread_blocks<std::uint32_t, 2>(blocks, source, row);
        else
            spread_blocks<std::uint32_t, 3>(blocks, source, row);
    }
};

#else

// Sixteen pixels of a row at a time. Pixel x takes the picture pixel
// `back` = x - (its block's first column) places to its left, and back is
// below the widest block. For narrow blocks each group of sixteen is the
// picture's sixteen at x, at x - 1, ... at x - widest + 1, each masked to
// the pixels whose back it is: a few loads and logic operations for 16
// pixels, whatever the number of blocks, and no store of a single byte.
// Past blocks of 6 pixels the loads cost more than one store per block.
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
constexpr unsigned groups = width / 16;
constexpr unsigned widest_selected = 6;

template <unsigned reach>
void select_groups(const Bytes16 (&masks)[widest_selected][groups], const std::uint8_t (&first_back)[16],
                   const std::uint8_t* source, std::uint8_t* row, bool first_row) {
    const auto select = [&](unsigned g) {
        Bytes16 pixels;
        __builtin_memcpy(&pixels, source + 16 * g, 16);
        pixels &= masks[0][g];
#pragma GCC unroll 8
        for (unsigned back = 1; back < reach; ++back) {
            Bytes16 moved;
            __builtin_memcpy(&moved, source + 16 * g - back, 16);
            pixels |= moved & masks[back][g];
        }
        __builtin_memcpy(row + 16 * g, &pixels, 16);
    };
    // The pixels left of a row are the end of the row above, which the
    // masks leave out; only the picture's first row has none, and there the
    // first group is read pixel by pixel.
    if (first_row)
        for (unsigned x = 0; x < 16; ++x) row[x] = source[x - first_back[x]];
    else
        select(0);
        // The other groups as one straight run of loads, masks and stores.
#pragma GCC unroll 19
    for (unsigned g = 1; g < groups; ++g) select(g);
}

struct RowMaker {
    Blocks blocks;
    unsigned widest;
    Bytes16 masks[widest_selected][groups];
    std::uint8_t first_back[16];

    void prepare(const ZoomState& zoom) {
        widest = widest_block(zoom);
        blocks.count = 0;
        if (widest > widest_selected) {
            find_blocks(zoom, blocks);
            return;
        }
        // Ten blocks carry the tenths ten times and so span exactly
        // zoom_level pixels: the backs of the first ten blocks repeat along
        // the row with that period.
        const unsigned period = unsigned(zoom_level(zoom));
        std::uint8_t backs[width];
        std::uint8_t accumulator = 0;
        unsigned x = 0;
        for (int k = 0; k < 10; ++k)
            for (unsigned length = next_block(zoom, accumulator), back = 0; back < length; ++back)
                backs[x++] = std::uint8_t(back);
        for (; x < width; x += period)
            __builtin_memcpy(backs + x, backs + x - period, period < width - x ? period : width - x);
        for (unsigned g = 0; g < groups; ++g) {
            Bytes16 group;
            __builtin_memcpy(&group, backs + 16 * g, 16);
            for (unsigned back = 0; back < widest; ++back)
                masks[back][g] = (Bytes16)(group == std::uint8_t(back));
        }
        __builtin_memcpy(first_back, backs, 16);
    }

    void make(const std::uint8_t* source, std::uint8_t* row, bool first_row) const {
        switch (widest) {
            case 1: select_groups<1>(masks, first_back, source, row, first_row); break;
            case 2: select_groups<2>(masks, first_back, source, row, first_row); break;
            case 3: select_groups<3>(masks, first_back, source, row, first_row); break;
            case 4: select_groups<4>(masks, first_back, source, row, first_row); break;
            case 5: select_groups<5>(masks, first_back, source, row, first_row); break;
            case 6: select_groups<6>(masks, first_back, source, row, first_row); break;
            default:
                if (widest <= 8)
                    spread_blocks<std::uint64_t, 1>(blocks, source, row);
                else
                    spread_blocks<std::uint64_t, 2>(blocks, source, row);
        }
    }
};
static_assert(widest_selected == 6, "make() selects for each widest block up to widest_selected");

#endif

}  // namespace

void render_mosaic(const ZoomState& zoom, const std::uint8_t* picture, std::uint8_t* mosaic_buffer) {
    // At a pitch of one pixel every block is a single pixel: the mosaic is
    // the picture itself.
    if (zoom_level(zoom) == 10) {
        __builtin_memcpy(mosaic_buffer, picture, width * mosaic_rows);
        return;
    }

    RowMaker maker;
    maker.prepare(zoom);

    // Each band's first row is made from the picture row at its top edge,
    // and copied into the band's other rows.
    std::uint8_t accumulator = 0;
    std::uint8_t* row = mosaic_buffer;
    for (int y = 0; y < mosaic_rows;) {
        int height = int(next_block(zoom, accumulator));
        if (height > mosaic_rows - y) height = mosaic_rows - y;
        y += height;
        std::uint8_t* const first_row = row;
        maker.make(picture + (row - mosaic_buffer), first_row, y == height);
        for (row += width; --height > 0; row += width) copy_row(row, first_row);
    }
}

void step_zoom(ZoomState& zoom) {
    if (zoom.zoom_shrinking == 1) {
        --zoom.zoom_tenths;
        if (zoom.zoom_tenths == 0) {
            zoom.zoom_tenths = 10;
            --zoom.zoom_whole;
        }
        if (zoom.zoom_whole == 0) zoom.zoom_shrinking = 0;
    } else {
        ++zoom.zoom_tenths;
        if (zoom.zoom_tenths >= 10) {
            zoom.zoom_tenths = std::uint8_t(zoom.zoom_tenths - 10);
            ++zoom.zoom_whole;
        }
        if (zoom.zoom_whole == 8) {
            zoom.zoom_tenths = 1;
            zoom.zoom_shrinking = 1;
        }
    }
}

}  // namespace background
