/*
 * Takes apart a PNG file held in memory, down to the palette indices of its pixels, leaving the
 * inflating to the caller. The file is checked first, then its chunks are walked to fill in the
 * header and colour table and to join the compressed pixels into one stream; once that is
 * inflated, the row filters are undone and the pixels put in place. The order matters: the chunk
 * walk copies into the caller's stream without a bounds test of its own, counting on the earlier
 * check of the total. Failures leave their message in the diagnostic.
 */
#include "host/png/png_parts.hpp"
#include "host/png/unfilter_row.hpp"

#include <cstring>

#include "assets/crc32.hpp"
#include "host/advert/rule_text.hpp"

namespace png {

namespace {

// Each byte is widened before its shift, as a byte of 128 or more shifted by 24 would not fit a
// signed int. The bytes 0, 0, 1, 64 give 320.
std::uint32_t big_endian(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

bool is_type(const std::uint8_t* type, const char (&name)[5]) { return std::memcmp(type, name, 4) == 0; }

bool is_letter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A chunk's type is four letters.
bool valid_type(const std::uint8_t* type) {
    for (int k = 0; k < 4; ++k)
        if (!is_letter(type[k])) return false;
    return true;
}

// "damaged PNG file: " and what is wrong, after the chunk's type if given:
// its letters, any other byte as [XX] in hex, as libpng names one.
bool damaged(assets::Diagnostic& diagnostic, const std::uint8_t* type, const char* what) {
    advert::fail(diagnostic, "damaged PNG file: ");
    if (type) {
        // Room for the longest case: four bytes each written as [XX], then the colon, the space
        // and the closing zero, 19 in total. A byte of 7 becomes [07].
        char name[4 * 4 + 3];
        int at = 0;
        for (int k = 0; k < 4; ++k) {
            if (is_letter(type[k])) {
                name[at++] = char(type[k]);
            } else {
                constexpr char hex[] = "0123456789ABCDEF";
                name[at++] = '[';
                name[at++] = hex[type[k] >> 4];
                name[at++] = hex[type[k] & 15];
                name[at++] = ']';
            }
        }
        name[at++] = ':';
        name[at++] = ' ';
        name[at] = '\0';
        advert::append(diagnostic, name);
    }
    return advert::append(diagnostic, what);
}

// A chunk the file cannot be read without: its type's first letter is a capital.
bool is_critical(const std::uint8_t* type) { return (type[0] & 0x20) == 0; }

// Adam7: the seven passes, each a grid of every dx-th pixel of every dy-th
// row from (x0, y0); a picture that is not interlaced is one pass of all.
struct Pass {
    int x0, y0, dx, dy;
};
// The pixel data holds the passes in this order, so the order of the entries matters as much as
// their values.
constexpr Pass adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass whole = {0, 0, 1, 1};

// Rounded up, so that a last, partly filled step still counts. The second pass starts at column 4
// in steps of 8: (320 - 4 + 7) / 8 is 40 columns, the last at 316.
int columns(const Pass& pass) { return (assets::picture_width - pass.x0 + pass.dx - 1) / pass.dx; }
int rows(const Pass& pass) { return (assets::picture_height - pass.y0 + pass.dy - 1) / pass.dy; }

// Each row carries one filter byte before its pixels, hence width + 1; a pass without pixels has
// no rows and no filter bytes either. The whole picture takes 100 * 321 = 32100 bytes.
std::size_t pass_bytes(const Pass& pass) {
    const int width = columns(pass), height = rows(pass);
    return width > 0 && height > 0 ? std::size_t(height) * std::size_t(width + 1) : 0;
}

}  // namespace

// Needs size to be at least signature_bytes: the subtraction is unsigned and would wrap below
// that. It looks at lengths and types only, so neither CRCs nor the order of chunks matter here.
Chunks chunks_of(const std::uint8_t* bytes, std::size_t size) {
    Chunks chunks;
    for (std::size_t at = signature_bytes; size - at >= chunk_overhead;) {
        const std::size_t length = big_endian(bytes + at);
        // Counted before the length is tested, so a last chunk that claims more bytes than the
        // file has is still included, and so is the claimed length of an IDAT.
        ++chunks.count;
        if (is_type(bytes + at + 4, "IDAT")) chunks.pixel_bytes += length;
        if (length > size - at - chunk_overhead) break;
        at += chunk_overhead + length;
    }
    return chunks;
}

bool check_file(const std::uint8_t* bytes, std::size_t size, assets::Diagnostic& diagnostic) {
    if (size < signature_bytes || std::memcmp(bytes, signature, signature_bytes) != 0)
        return advert::fail(diagnostic, "not a PNG file");
    const Chunks chunks = chunks_of(bytes, size);
    if (chunks.count > max_chunks)
        return advert::fail(diagnostic, "the file has more than %d chunks, far more than a picture needs",
                            max_chunks);
    if (chunks.pixel_bytes > max_compressed_pixel_bytes) {
        return advert::fail(
            diagnostic,
            "the compressed pixels take %d bytes, more than a %d x %d picture can need (%d at most)",
            chunks.pixel_bytes, assets::picture_width, assets::picture_height, max_compressed_pixel_bytes);
    }
    return true;
}

// The type is a raw byte from the file, so values outside the named ones do arrive here and get
// the last text.
const char* colour_kind(int colour_type) {
    switch (colour_type) {
        case colour_type_grey: return "greyscale";
        case colour_type_grey_alpha: return "greyscale with alpha";
        case colour_type_rgb: return "RGB";
        case colour_type_rgb_alpha: return "RGB with alpha";
        case colour_type_indexed: return "indexed colour";
    }
    return "an unknown colour type";
}

bool check_header(const Header& header, assets::Diagnostic& diagnostic) {
    if (header.width != std::uint32_t(assets::picture_width) ||
        header.height != std::uint32_t(assets::picture_height)) {
        return advert::fail(diagnostic, "the picture must be %d x %d pixels, not %d x %d",
                            assets::picture_width, assets::picture_height, header.width, header.height);
    }
    if (header.colour_type != colour_type_indexed || header.bit_depth != 8) {
        advert::fail(diagnostic, "the picture must be 8-bit indexed colour, not %d-bit ", header.bit_depth);
        return advert::append(diagnostic, colour_kind(header.colour_type));
    }
    return true;
}

// Expects a file that check_file has accepted, and a stream with room for
// max_compressed_pixel_bytes. On failure, contents and stream may already be partly filled.
bool read_chunks(const std::uint8_t* bytes, std::size_t size, Contents& contents, std::uint8_t* stream,
                 assets::Diagnostic& diagnostic) {
    contents = Contents{};
    bool header_seen = false, pixels_begun = false;
    for (std::size_t at = signature_bytes;;) {
        if (size - at < chunk_overhead) return damaged(diagnostic, nullptr, "the file ends too early");
        const std::size_t length = big_endian(bytes + at);
        // Compared with what is left after this chunk's own overhead, which the test above keeps
        // from wrapping. From here on the type, the data and the CRC lie inside the file.
        if (length > size - at - chunk_overhead)
            return damaged(diagnostic, nullptr, "the file ends too early");
        const std::uint8_t* type = bytes + at + 4;
        const std::uint8_t* data = type + 4;
        at += chunk_overhead + length;
        if (!valid_type(type)) return damaged(diagnostic, type, "invalid chunk type");
        if (!header_seen && !is_type(type, "IHDR"))
            return damaged(diagnostic, nullptr, "the file does not begin with its header (IHDR)");
        const bool pixels = is_type(type, "IDAT"), end = is_type(type, "IEND");
        // Runs once, at the first IDAT or at an IEND that comes without one. The flag also makes a
        // later PLTE invalid.
        if ((pixels || end) && !pixels_begun) {
            // The header's rules come before any pixel is read.
            pixels_begun = true;
            if (!check_header(contents.header, diagnostic)) return false;
        }
        // The CRC covers the four type bytes and the data, but not the length. A chunk that is not
        // critical is skipped even if its CRC is wrong.
        if (is_critical(type) && assets::crc32(type, 4 + length) != big_endian(data + length))
            return damaged(diagnostic, type, "CRC error");
        if (is_type(type, "IHDR")) {
            if (header_seen || length != 13) return damaged(diagnostic, type, "invalid");
            header_seen = true;
            Header& header = contents.header;
            header.width = big_endian(data);
            header.height = big_endian(data + 4);
            header.bit_depth = data[8];
            header.colour_type = data[9];
            header.interlaced = data[12] == 1;
            // Deflate, adaptive filtering, no interlace or Adam7: nothing else is PNG.
            if (data[10] != 0 || data[11] != 0 || data[12] > 1) return damaged(diagnostic, type, "invalid");
        } else if (is_type(type, "PLTE")) {
            if (length % 3 != 0 || length / 3 > std::size_t(max_colours) || pixels_begun)
                return damaged(diagnostic, type, "invalid");
            // Points into the file's own bytes, so these must outlive the use of contents.
            contents.colours = data;
            contents.colour_count = int(length / 3);
        } else if (pixels) {
            // check_file has counted every IDAT chunk's bytes against the room.
            std::memcpy(stream + contents.stream_size, data, length);
            // The compressed stream may be split between IDAT chunks at any byte; the running size
            // is where the next piece joins on.
            contents.stream_size += length;
        } else if (end) {
            // IDAT chunks that are present but empty count as no pixel data. Whatever follows IEND
            // is not looked at.
            if (contents.stream_size == 0) return damaged(diagnostic, type, "no pixel data before it");
            return true;
        } else if (is_critical(type)) {
            return damaged(diagnostic, type, "unknown critical chunk");
        }
    }
}

// Interlacing changes the size only through its filter bytes: the seven passes have 188 rows
// between them, so 32000 pixels take 32188 bytes instead of 32100.
std::size_t pixel_data_bytes(bool interlaced) {
    if (!interlaced) return pass_bytes(whole);
    std::size_t bytes = 0;
    for (const Pass& pass : adam7) bytes += pass_bytes(pass);
    return bytes;
}

bool unfilter(const std::uint8_t* data, std::size_t size, bool interlaced, std::uint8_t* indices,
              assets::Diagnostic& diagnostic) {
    // The size must match exactly, which is what lets the loops below step through data without
    // further bounds tests.
    const std::size_t expected = pixel_data_bytes(interlaced);
    if (size < expected)
        return advert::fail(diagnostic, "damaged PNG file: the pixel data ends after %d of its %d bytes",
                            size, expected);
    if (size > expected)
        return advert::fail(diagnostic, "damaged PNG file: the pixel data runs on past its %d bytes",
                            expected);
    std::size_t at = 0;
    const Pass* passes = interlaced ? adam7 : &whole;
    const int pass_count = interlaced ? int(sizeof adam7 / sizeof adam7[0]) : 1;
    for (int p = 0; p < pass_count; ++p) {
        const Pass& pass = passes[p];
        const int width = columns(pass), height = rows(pass);
        if (width <= 0 || height <= 0) continue;
        // Cleared anew for each pass, because a pass's first row is filtered against a row of
        // zeros and not against the last row of the pass before.
        std::uint8_t row[2][assets::picture_width] = {};  // this row and the one above it
        for (int r = 0; r < height; ++r) {
            // The two buffers swap roles with each row: the line just decoded becomes the one
            // above, so no row is copied.
            std::uint8_t* line = row[r & 1];
            const std::uint8_t* above = row[(r & 1) ^ 1];
            const int filter = data[at];
            if (filter > 4) {
                return advert::fail(diagnostic,
                                    "damaged PNG file: unknown filter type %d at byte %d of the pixel data",
                                    filter, at);
            }
            const std::uint8_t* raw = data + at + 1;
            unfilter_row(filter, raw, line, above, std::size_t(width), 1);
            // Spreads the pass's pixels over its grid. In the second pass, row 1 and column 2 land
            // at row 8, column 20 of the picture, index 8 * 320 + 20 = 2580.
            for (int x = 0; x < width; ++x)
                indices[(pass.y0 + r * pass.dy) * assets::picture_width + pass.x0 + x * pass.dx] = line[x];
            at += std::size_t(width) + 1;
        }
    }
    return true;
}

}  // namespace png
