/*
 * Enlarges indexed pixels, widens DAC colours to 8 bits and packs an image with its 256 colours
 * into a PNG held in memory. encode_png builds the palette, the row pointers and the output vector
 * in its own frame, then encode drives libpng, which hands its output piece by piece to
 * append_bytes. A libpng error jumps back into encode, which frees its structs and returns false,
 * and encode_png turns that into a CaptureError.
 */
#include "image.hpp"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

#include "output_file.hpp"
#include "platform/platform.hpp"

namespace capture {

IndexedImage scale_image(const std::uint8_t* pixels, int width, int height, int scale, bool aspect) {
    IndexedImage image;
    image.width = width * scale;
    // The division comes last, so 200 rows at scale 2 give 200 * 2 * 6 / 5 = 480; a product that 5
    // does not divide is rounded down.
    image.height = aspect ? height * scale * 6 / 5 : height * scale;
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    std::vector<std::uint8_t> row(std::size_t(image.width), 0);
    int last_source_row = -1;
    for (int y = 0; y < image.height; ++y) {
        // Rounds down, so it stays below height. With 200 rows shown as 480, y = 0 to 2 take row
        // 0, y = 3 and 4 row 1, y = 5 to 7 row 2: rows repeat three times, then twice.
        const int source_row = y * height / image.height;
        // A widened row is kept for its repeats; the -1 at the start makes the first pass fill it.
        if (source_row != last_source_row) {
            const std::uint8_t* source = pixels + std::size_t(source_row) * std::size_t(width);
            for (int x = 0; x < image.width; ++x) row[std::size_t(x)] = source[x / scale];
            last_source_row = source_row;
        }
        std::memcpy(image.pixels.data() + std::size_t(y) * std::size_t(image.width), row.data(), row.size());
    }
    return image;
}

std::vector<std::uint8_t> dac_to_rgb(const std::uint8_t* dac) {
    std::vector<std::uint8_t> rgb(platform::dac_bytes);
    for (int i = 0; i < platform::dac_bytes; ++i) rgb[std::size_t(i)] = platform::pc::dac_to_8bit(dac[i]);
    return rgb;
}

namespace {

struct PngSink {
    std::vector<std::uint8_t>* bytes;
};

void append_bytes(png_structp png, png_bytep data, png_size_t size) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    // An exception must not unwind through libpng's C frames, so a failed allocation is reported
    // as a libpng error instead.
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void flush_nothing(png_structp) {}

// Only plain data lives in this frame: libpng leaves it by longjmp on error.
bool encode(const IndexedImage& image, const png_color* colours, png_bytep* rows, PngSink* sink) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Reached a second time, with a nonzero result, when a later libpng call fails. png and info
    // are set before this point and not changed until they are freed, so both are still valid
    // here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, append_bytes, flush_nothing);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, platform::dac_entries);
    // libpng keeps only the pointers, so the rows and their pixels must outlive png_write_png; the
    // caller holds them.
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> encode_png(const IndexedImage& image, const std::uint8_t* dac) {
    png_color colours[platform::dac_entries];
    for (int i = 0; i < platform::dac_entries; ++i) {
        using platform::pc::dac_to_8bit;
        colours[i] = {dac_to_8bit(dac[3 * i]), dac_to_8bit(dac[3 * i + 1]), dac_to_8bit(dac[3 * i + 2])};
    }
    std::vector<png_bytep> rows(std::size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
        // libpng's row type is not const, though writing without transforms only reads the pixels.
        rows[std::size_t(y)] = const_cast<png_bytep>(image.pixels.data() + std::size_t(y) * std::size_t(image.width));
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(image.pixels.size() / 2);
    PngSink sink{&bytes};
    if (!encode(image, colours, rows.data(), &sink)) throw CaptureError("libpng could not encode an image");
    return bytes;
}

}  // namespace capture
