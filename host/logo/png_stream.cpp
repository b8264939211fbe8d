/*
 * Turns a PNG file's bytes into RGBA in two calls, with the caller's inflate between them.
 * read_stream walks the chunks, checks their order and lengths and fills a Stream; decode_pixels
 * then needs that same Stream, from a call that returned true, together with the inflated bytes of
 * its zlib member. The pass and row arithmetic is shared by inflated_size, most_compressed_size
 * and decode_pixels, so the length demanded of the data is the length the decoder walks through. A
 * change to that arithmetic therefore moves the limits and the decoding together.
 */
#include "host/logo/png_stream.hpp"

#include "host/png/unfilter_row.hpp"

#include <cstring>

#include "assets/crc32.hpp"

namespace logo::png {

namespace {

constexpr std::uint8_t signature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
// An empty chunk is exactly this long, so it is both the least that must remain before a chunk is
// read and what is added to the data's length to reach the next one.
constexpr std::size_t chunk_overhead = 12;  // length, type, CRC-32

// The casts come before the shifts because a byte is promoted to int, where a shift by 24 could
// reach the sign bit. The caller must have checked that four bytes are there.
std::uint32_t big_endian(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Compares the four letters without the literal's closing zero, which the chunk does not have; the
// array of five admits only names of four letters.
bool is_type(const std::uint8_t* type, const char (&name)[5]) { return std::memcmp(type, name, 4) == 0; }

// A chunk the file cannot be read without: its type's first letter is a capital.
bool is_critical(const std::uint8_t* type) { return (type[0] & 0x20) == 0; }

// Returns false so that a caller can report and leave in one statement. The type is null where it
// is not known to be valid or does not matter, and is appended by length because no zero ends it.
bool damaged(std::string& error, const std::uint8_t* type, const char* what) {
    error = "damaged PNG file: ";
    if (type) error.append(reinterpret_cast<const char*>(type), 4).append(": ");
    error += what;
    return false;
}

// Samples per pixel; an indexed pixel is one sample, its index. The 0 for other values is not
// reached after read_stream, whose valid_depth check refuses them.
int channels(int colour_type) {
    switch (colour_type) {
        case colour_type_grey: return 1;
        case colour_type_rgb: return 3;
        case colour_type_indexed: return 1;
        case colour_type_grey_alpha: return 2;
        case colour_type_rgb_alpha: return 4;
    }
    return 0;
}

// The pairs of colour type and bit depth that PNG has.
bool valid_depth(int colour_type, int bit_depth) {
    switch (colour_type) {
        case colour_type_grey:
            return bit_depth == 1 || bit_depth == 2 || bit_depth == 4 || bit_depth == 8 || bit_depth == 16;
        case colour_type_indexed: return bit_depth == 1 || bit_depth == 2 || bit_depth == 4 || bit_depth == 8;
        case colour_type_rgb:
        case colour_type_grey_alpha:
        case colour_type_rgb_alpha: return bit_depth == 8 || bit_depth == 16;
    }
    return false;
}

// Adam7: the seven passes, each a grid of every dx-th pixel of every dy-th
// row from (x0, y0); a picture that is not interlaced is one pass of all.
struct Pass {
    int x0, y0, dx, dy;
};
// In the order the stream holds them. An 8 x 8 picture has 1, 1, 2, 4, 8, 16 and 32 pixels in the
// passes, 64 together.
constexpr Pass adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass whole = {0, 0, 1, 1};

// Rounds up, as a grid cut off by the edge still has its first pixel: for x0 = 4 and dx = 8, width
// 5 gives (5 - 4 + 7) / 8 = 1. Width 4 gives 0 by the comparison, without which the unsigned
// subtraction could wrap for narrower pictures.
std::size_t pass_columns(const Header& header, const Pass& pass) {
    return header.width > std::uint32_t(pass.x0) ? (header.width - pass.x0 + pass.dx - 1) / pass.dx : 0;
}
std::size_t pass_rows(const Header& header, const Pass& pass) {
    return header.height > std::uint32_t(pass.y0) ? (header.height - pass.y0 + pass.dy - 1) / pass.dy : 0;
}
std::size_t bits_per_pixel(const Header& header) {
    return std::size_t(channels(header.colour_type)) * std::size_t(header.bit_depth);
}
// Each row starts on a new byte, so the bits are rounded up: 10 pixels of 1 bit take (10 + 7) / 8
// = 2 bytes.
std::size_t row_bytes(const Header& header, std::size_t columns) {
    return (columns * bits_per_pixel(header) + 7) / 8;
}

// Sample `index` of a row of packed samples of `depth` bits (1, 2, 4, 8 or
// 16), the leftmost in the highest bits.
unsigned sample(const std::uint8_t* row, std::size_t index, int depth) {
    if (depth == 16) return unsigned(row[2 * index]) << 8 | row[2 * index + 1];
    if (depth == 8) return row[index];
    // Depths 1, 2 and 4 divide 8, so a sample never straddles two bytes. Sample 5 at depth 2
    // begins at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4, masked with 3.
    const std::size_t bit = index * depth;
    return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
}

// A sample to 8 bits: low depths by repeating their bits (a 1-bit 1 is 255,
// a 4-bit 5 is 85), 16 bits rounded.
std::uint8_t to_8bit(unsigned value, int depth) {
    // Each factor is 255 divided by the depth's largest value (1, 3, 15), so full scale stays 255.
    // Depth 8 passes through unchanged below.
    switch (depth) {
        case 1: return std::uint8_t(value * 255);
        case 2: return std::uint8_t(value * 85);
        case 4: return std::uint8_t(value * 17);
        case 16: return scale_16(value);
    }
    return std::uint8_t(value);
}

}  // namespace

bool read_stream(const std::uint8_t* bytes, std::size_t size, Stream& stream, std::string& error) {
    // Clears what an earlier file left: the pixel data is appended to, and the counts and has_key
    // serve below as signs that a chunk was already taken.
    stream = Stream{};
    if (size < sizeof signature || std::memcmp(bytes, signature, sizeof signature) != 0) {
        error = "not a PNG file";
        return false;
    }
    bool header_seen = false, pixels_begun = false, pixels_ended = false;
    // Here `at` is the start of a chunk and never beyond `size`, so `size - at` cannot wrap. The
    // loop ends only by returning.
    for (std::size_t at = sizeof signature;;) {
        if (size - at < chunk_overhead) return damaged(error, nullptr, "the file ends too early");
        const std::size_t length = big_endian(bytes + at);
        const std::uint8_t* type = bytes + at + 4;
        // A chunk's type is four letters, its length below 2^31.
        for (int i = 0; i < 4; ++i)
            if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
                return damaged(error, nullptr, "invalid chunk type");
        if (length > 0x7FFFFFFFu) return damaged(error, nullptr, "invalid chunk length");
        // Compared by subtraction, since adding a large length to `at` could overflow a 32-bit
        // size. With 20 bytes left, the data may take 8.
        if (length > size - at - chunk_overhead) return damaged(error, nullptr, "the file ends too early");
        const std::uint8_t* data = type + 4;
        // Moves on before the chunk is handled, so that a `continue` below reaches the next chunk;
        // `type` and `data` still point into this one.
        at += chunk_overhead + length;
        if (!header_seen && !is_type(type, "IHDR"))
            return damaged(error, nullptr, "the file does not begin with its header (IHDR)");
        // The checksum covers the type and the data but not the length field, hence 4 + length
        // bytes from the type.
        const bool crc_ok = assets::crc32(type, 4 + length) == big_endian(data + length);
        if (is_critical(type) && !crc_ok) return damaged(error, type, "CRC error");
        const bool pixels = is_type(type, "IDAT");
        // Any other chunk after the first IDAT closes the run, even one that is otherwise ignored;
        // a later IDAT is then refused.
        if (pixels_begun && !pixels) pixels_ended = true;
        Header& header = stream.header;
        if (is_type(type, "IHDR")) {
            if (header_seen || length != 13) return damaged(error, type, "invalid");
            header_seen = true;
            header.width = big_endian(data);
            header.height = big_endian(data + 4);
            header.bit_depth = data[8];
            header.colour_type = data[9];
            header.interlaced = data[12] == 1;
            // Deflate, adaptive filtering, no interlace or Adam7: nothing else is PNG.
            if (header.width == 0 || header.height == 0 || header.width > 0x7FFFFFFFu ||
                header.height > 0x7FFFFFFFu || !valid_depth(header.colour_type, header.bit_depth) ||
                data[10] != 0 || data[11] != 0 || data[12] > 1)
                return damaged(error, type, "invalid");
            if (!check_size(header.width, header.height, error)) return false;
        } else if (is_type(type, "PLTE")) {
            if (length == 0 || length % 3 != 0 || length / 3 > 256 || pixels_begun || stream.palette_count)
                return damaged(error, type, "invalid");
            // A colour table in a grey picture means nothing; in RGB it is a hint.
            if (header.colour_type == colour_type_indexed) {
                // The length check keeps this within the 768 bytes of the table. Entries past the
                // count stay zero, which decode_pixels relies on for black.
                std::memcpy(stream.palette, data, length);
                stream.palette_count = int(length / 3);
            }
        } else if (is_type(type, "tRNS")) {
            // libpng passes over an ancillary chunk whose CRC-32 is wrong.
            if (!crc_ok) continue;
            if (pixels_begun || stream.alpha_count || stream.has_key) return damaged(error, type, "invalid");
            if (header.colour_type == colour_type_indexed) {
                // The colour table must come first, as its count bounds this one. Fewer alpha
                // values than colours are allowed.
                if (stream.palette_count == 0 || length == 0 || length > std::size_t(stream.palette_count))
                    return damaged(error, type, "invalid");
                std::memcpy(stream.alpha, data, length);
                stream.alpha_count = int(length);
            } else if (header.colour_type == colour_type_grey || header.colour_type == colour_type_rgb) {
                const int samples = header.colour_type == colour_type_grey ? 1 : 3;
                if (length != std::size_t(2 * samples)) return damaged(error, type, "invalid");
                // Only the sample's own bits count, as in libpng.
                const unsigned mask = header.bit_depth == 16 ? 0xFFFFu : (1u << header.bit_depth) - 1;
                for (int i = 0; i < samples; ++i)
                    stream.key[i] = std::uint16_t((unsigned(data[2 * i]) << 8 | data[2 * i + 1]) & mask);
                stream.has_key = true;
            } else {
                return damaged(error, type, "invalid beside an alpha channel");
            }
        } else if (pixels) {
            if (pixels_ended) return damaged(error, type, "the pixel data is split by another chunk");
            if (header.colour_type == colour_type_indexed && stream.palette_count == 0)
                return damaged(error, nullptr, "an indexed-colour picture without its colour table (PLTE)");
            pixels_begun = true;
            // The zlib stream may be cut anywhere between IDAT chunks, so they are joined before
            // inflating.
            stream.zlib.insert(stream.zlib.end(), data, data + length);
        } else if (is_type(type, "IEND")) {
            if (!pixels_begun) return damaged(error, type, "no pixel data before it");
            if (stream.zlib.size() > most_compressed_size(header)) {
                error = "the compressed pixels take " + std::to_string(stream.zlib.size()) +
                        " bytes, more than a " + std::to_string(header.width) + " x " +
                        std::to_string(header.height) + " picture can need (" +
                        std::to_string(most_compressed_size(header)) + " at most)";
                return false;
            }
            return true;
        } else if (is_critical(type)) {
            return damaged(error, type, "unknown critical chunk");
        }
    }
}

// A pass without columns or rows adds nothing, not even filter bytes. An 8 x 8 grey picture of 1
// bit needs 8 * (1 + 1) = 16 bytes in one pass, but 15 rows of 2 bytes, 30, when interlaced.
std::size_t inflated_size(const Header& header) {
    std::size_t bytes = 0;
    const Pass* passes = header.interlaced ? adam7 : &whole;
    const int count = header.interlaced ? int(sizeof adam7 / sizeof adam7[0]) : 1;
    for (int p = 0; p < count; ++p) {
        const std::size_t columns = pass_columns(header, passes[p]), rows = pass_rows(header, passes[p]);
        if (columns && rows) bytes += rows * (row_bytes(header, columns) + 1);
    }
    return bytes;
}

std::size_t most_compressed_size(const Header& header) {
    std::size_t rows = 0;
    const Pass* passes = header.interlaced ? adam7 : &whole;
    const int count = header.interlaced ? int(sizeof adam7 / sizeof adam7[0]) : 1;
    // A pass can have rows but no columns in a narrow picture; such rows are not in the stream and
    // must not be counted.
    for (int p = 0; p < count; ++p)
        if (pass_columns(header, passes[p])) rows += pass_rows(header, passes[p]);
    const std::size_t inflated = inflated_size(header);
    // The eighth is the ninth bit of each byte. The 16 bytes of an 8 x 8 picture of 1 bit give 16
    // + 2 + 64 + 1024 = 1106.
    return inflated + inflated / 8 + 8 * rows + 1024;
}

bool decode_pixels(const Stream& stream, const std::uint8_t* data, std::size_t size, Image& image,
                   std::string& error) {
    const Header& header = stream.header;
    const std::size_t expected = inflated_size(header);
    // The exact match is what lets the loops below read `data` without further bounds checks.
    if (size != expected) {
        error = "damaged PNG file: the pixel data is " + std::to_string(size) + " bytes, not " +
                std::to_string(expected);
        return false;
    }
    image.width = int(header.width);
    image.height = int(header.height);
    image.rgba.assign(std::size_t(image.width) * image.height * 4, 0);
    const int depth = header.bit_depth, type = header.colour_type;
    // Filters work on whole bytes: a pixel's left neighbour is the byte this
    // many before it, at least one.
    const std::size_t step = bits_per_pixel(header) < 8 ? 1 : bits_per_pixel(header) / 8;
    std::vector<std::uint8_t> lines[2];
    const Pass* passes = header.interlaced ? adam7 : &whole;
    const int count = header.interlaced ? int(sizeof adam7 / sizeof adam7[0]) : 1;
    std::size_t at = 0;
    for (int p = 0; p < count; ++p) {
        const Pass& pass = passes[p];
        const std::size_t columns = pass_columns(header, pass), rows = pass_rows(header, pass);
        if (!columns || !rows) continue;
        const std::size_t bytes = row_bytes(header, columns);
        // The first row of a pass has no row above it and is unfiltered against zeros; the
        // previous pass's rows, often of another length, must not show through.
        lines[0].assign(bytes, 0);
        lines[1].assign(bytes, 0);
        for (std::size_t r = 0; r < rows; ++r) {
            // The two buffers take turns, so the row just unfiltered becomes `above` for the next
            // without a copy.
            std::uint8_t* line = lines[r & 1].data();
            const std::uint8_t* above = lines[(r & 1) ^ 1].data();
            const int filter = data[at];
            if (filter > 4) {
                error = "damaged PNG file: unknown filter type " + std::to_string(filter) + " at byte " +
                        std::to_string(at) + " of the pixel data";
                return false;
            }
            const std::uint8_t* raw = data + at + 1;
            ::png::unfilter_row(filter, raw, line, above, bytes, step);
            at += bytes + 1;
            // From the pass's grid to the picture: in the pass {2, 0, 4, 4}, row 1 and column 1
            // land at y = 4, x = 6.
            const std::size_t y = pass.y0 + r * pass.dy;
            for (std::size_t column = 0; column < columns; ++column) {
                const std::size_t x = pass.x0 + column * pass.dx;
                std::uint8_t* out = image.rgba.data() + 4 * (y * header.width + x);
                if (type == colour_type_indexed) {
                    // An index past the end of the colour table is opaque black,
                    // as libpng reads it (its table is 256 entries of black
                    // beneath the file's).
                    const unsigned index = sample(line, column, depth);
                    // Indexed depths end at 8 bits, so the index is at most 255 and stays inside
                    // the table whatever its count.
                    std::memcpy(out, stream.palette + 3 * index, 3);
                    out[3] = int(index) < stream.alpha_count ? stream.alpha[index] : 255;
                    continue;
                }
                const int samples = channels(type);
                unsigned raw_samples[4] = {};
                // The index counts samples, not pixels: column 2 of an RGB row reads samples 6, 7
                // and 8.
                for (int s = 0; s < samples; ++s) raw_samples[s] = sample(line, column * samples + s, depth);
                if (type == colour_type_grey || type == colour_type_grey_alpha) {
                    out[0] = out[1] = out[2] = to_8bit(raw_samples[0], depth);
                    out[3] = type == colour_type_grey_alpha ? to_8bit(raw_samples[1], depth) : 255;
                    // The key is compared with the stored sample, not the 8-bit one: 16-bit values
                    // 4660 and 4661 both become 18, but only one can be the key. read_stream sets
                    // no key for types with alpha.
                    if (stream.has_key && raw_samples[0] == stream.key[0]) out[3] = 0;
                } else {
                    for (int s = 0; s < 3; ++s) out[s] = to_8bit(raw_samples[s], depth);
                    out[3] = type == colour_type_rgb_alpha ? to_8bit(raw_samples[3], depth) : 255;
                    if (stream.has_key && raw_samples[0] == stream.key[0] &&
                        raw_samples[1] == stream.key[1] && raw_samples[2] == stream.key[2])
                        out[3] = 0;
                }
            }
        }
    }
    return true;
}

}  // namespace logo::png
