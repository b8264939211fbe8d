#include "background/block_copy.hpp"
#include "background/zoom.hpp"

namespace background {

namespace {

constexpr int width = 320;
constexpr int mosaic_rows = 100;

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

// Blocks of up to 4 * words pixels: each is one picture byte spread over
// whole words, stored at the block's first column. The next block's store
// overwrites whatever ran past this block's end. The blocks whose words
// would reach past the row are filled byte by byte.
template <int words>
void spread_blocks(const Blocks& blocks, const std::uint8_t* source, std::uint8_t* row) {
    unsigned k = 0;
    for (; k < blocks.count && blocks.start[k] + 4 * words <= width; ++k) {
        const unsigned column = blocks.start[k];
        std::uint32_t spread = source[column];
        spread |= spread << 8;
        spread |= spread << 16;
        for (int w = 0; w < words; ++w) __builtin_memcpy(row + column + 4 * w, &spread, 4);
    }
    for (; k < blocks.count; ++k)
        for (unsigned x = blocks.start[k]; x < blocks.start[k + 1]; ++x) row[x] = source[blocks.start[k]];
}

// Every block takes the picture pixel at its first column, which is where
// it starts in the mosaic too. With blocks of one or two pixels the row is
// therefore the picture row, except that the second pixel of each 2-pixel
// block repeats the first.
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

}  // namespace

void render_mosaic(const ZoomState& zoom, const std::uint8_t* picture, std::uint8_t* mosaic_buffer) {
    // At a pitch of one pixel every block is a single pixel: the mosaic is
    // the picture itself.
    if (zoom_level(zoom) == 10) {
        __builtin_memcpy(mosaic_buffer, picture, width * mosaic_rows);
        return;
    }

    Blocks blocks;
    blocks.count = 0;
    std::uint8_t accumulator = 0;
    for (unsigned x = 0; x < width; x += next_block(zoom, accumulator))
        blocks.start[blocks.count++] = std::uint16_t(x);
    blocks.start[blocks.count] = width;

    // The pitch decides the widest block: whole pixels, or one more.
    const unsigned widest = zoom.zoom_whole + (zoom.zoom_tenths != 0 ? 1u : 0u);
    Repeats repeats;
    repeats.count = 0;
    if (widest <= 2) {
        for (unsigned k = 0; k < blocks.count; ++k)
            if (blocks.start[k + 1] - blocks.start[k] == 2)
                repeats.column[repeats.count++] = std::uint16_t(blocks.start[k] + 1);
    }

    // Each band is built from the picture row at its top edge. Wide blocks
    // are spread once and the band's first row copied into the others;
    // rows of one- and two-pixel blocks are each copied from the picture,
    // which costs no more and does not wait for the bytes just stored.
    accumulator = 0;
    const std::uint8_t* source = picture;
    std::uint8_t* row = mosaic_buffer;
    for (int y = 0; y < mosaic_rows;) {
        int height = int(next_block(zoom, accumulator));
        if (height > mosaic_rows - y) height = mosaic_rows - y;
        y += height;
        if (widest <= 2) {
            for (; height > 0; --height, row += width) copy_with_repeats(repeats, source, row);
        } else {
            std::uint8_t* const first_row = row;
            if (widest <= 4)
                spread_blocks<1>(blocks, source, first_row);
            else if (widest <= 8)
                spread_blocks<2>(blocks, source, first_row);
            else
                spread_blocks<3>(blocks, source, first_row);
            for (row += width; --height > 0; row += width) copy_row(row, first_row);
        }
        source = picture + (row - mosaic_buffer);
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
