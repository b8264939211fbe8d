#include "advert/picture_png.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/pc.hpp"

namespace advert {

namespace {

constexpr png_alloc_size_t chunk_memory_limit = 1 << 20;

struct Source {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t at;
};

// libpng's last error, kept for the diagnostic.
struct Failure {
    char message[128];
};

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message ? message : "unknown fault");
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->size - source->at < count) png_error(png, "the file ends too early");
    std::memcpy(out, source->bytes + source->at, count);
    source->at += count;
}

// A printf format, so that every compiler checks the values against it.
__attribute__((format(printf, 2, 3))) bool fail(assets::Diagnostic& diagnostic, const char* format, ...) {
    diagnostic = assets::Diagnostic{};
    std::va_list values;
    va_start(values, format);
    std::vsnprintf(diagnostic.rule, sizeof diagnostic.rule, format, values);
    va_end(values);
    return false;
}

const char* colour_kind(int colour_type) {
    switch (colour_type) {
        case PNG_COLOR_TYPE_GRAY: return "greyscale";
        case PNG_COLOR_TYPE_GRAY_ALPHA: return "greyscale with alpha";
        case PNG_COLOR_TYPE_RGB: return "RGB";
        case PNG_COLOR_TYPE_RGB_ALPHA: return "RGB with alpha";
        case PNG_COLOR_TYPE_PALETTE: return "indexed colour";
    }
    return "an unknown colour type";
}

// The picture's pixels are 32,100 bytes before compression (a filter byte
// a row; a few hundred more when interlaced), and deflate stores what it
// cannot shrink with 5 bytes a block of 64 KB: a picture never needs 40 KB
// of compressed data. libpng inflates all of it, up to a thousand bytes for
// each byte read, before it finds that there was too much.
constexpr std::size_t max_compressed_pixel_bytes = 40 * 1024;
// A picture with its colour table, its pixels in chunks as small as any
// writer makes them and the notes of a paint program has a few hundred
// chunks; libpng spends a tenth of a microsecond on each, even unread, so
// a file of a million empty ones would take longer than reading the picture.
constexpr std::size_t max_chunks = 4096;

struct Chunks {
    std::size_t count = 0;        // as far as their lengths lie within the file
    std::size_t pixel_bytes = 0;  // of every IDAT chunk
};

// The chunks, walked by their lengths as far as they lie within the file
// (libpng refuses what lies beyond it).
Chunks chunks_of(const std::uint8_t* bytes, std::size_t size) {
    constexpr std::size_t signature_bytes = 8, chunk_overhead = 12;
    Chunks chunks;
    for (std::size_t at = signature_bytes; size - at >= chunk_overhead;) {
        const std::size_t length = std::size_t(bytes[at]) << 24 | std::size_t(bytes[at + 1]) << 16 |
                                   std::size_t(bytes[at + 2]) << 8 | std::size_t(bytes[at + 3]);
        ++chunks.count;
        if (std::memcmp(bytes + at + 4, "IDAT", 4) == 0) chunks.pixel_bytes += length;
        if (length > size - at - chunk_overhead) break;
        at += chunk_overhead + length;
    }
    return chunks;
}

// What the file says, before any rule of the picture is applied.
struct Decoded {
    png_uint_32 width, height;
    int bit_depth, colour_type;
    png_color colours[PNG_MAX_PALETTE_LENGTH];
    int colour_count;
    bool pixels_read;
};

// Only plain data lives in this frame: libpng leaves it by longjmp on error.
bool decode(Source* source, Failure* failure, std::uint8_t* pixels, Decoded* decoded) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, failure, on_error, on_warning);
    if (!png) {
        std::snprintf(failure->message, sizeof failure->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(failure->message, sizeof failure->message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, source, read_bytes);
    // Only the header, the colour table and the pixels matter. Every other
    // chunk is passed over unread: text and colour profiles can be
    // compressed a thousand to one, and a file of them would keep libpng
    // inflating for seconds. No chunk needs more than the pixels' room.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(png, chunk_memory_limit);
    // Compressed data past the last row is an error, not a warning: libpng
    // would otherwise inflate all of it, a thousand bytes for each one read.
    png_set_benign_errors(png, 0);
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &decoded->width, &decoded->height, &decoded->bit_depth, &decoded->colour_type,
                 &interlace, nullptr, nullptr);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) == 0) count = 0;
    decoded->colour_count = count;
    for (int i = 0; i < count; ++i) decoded->colours[i] = colours[i];
    const bool fits = decoded->width == png_uint_32(assets::picture_width) &&
                      decoded->height == png_uint_32(assets::picture_height) && decoded->bit_depth == 8 &&
                      decoded->colour_type == PNG_COLOR_TYPE_PALETTE;
    if (fits) {
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        png_bytep rows[assets::picture_height];
        for (int y = 0; y < assets::picture_height; ++y) rows[y] = pixels + y * assets::picture_width;
        png_read_image(png, rows);
        png_read_end(png, nullptr);
        decoded->pixels_read = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool read_picture_png(const std::uint8_t* bytes, std::size_t size, PictureTables& tables,
                      assets::Diagnostic& diagnostic) {
    constexpr std::size_t signature_bytes = 8;
    if (size < signature_bytes || png_sig_cmp(bytes, 0, signature_bytes) != 0) {
        return fail(diagnostic, "not a PNG file");
    }
    const Chunks chunks = chunks_of(bytes, size);
    if (chunks.count > max_chunks) {
        return fail(diagnostic, "the file has more than %zu chunks, far more than a picture needs",
                    max_chunks);
    }
    if (chunks.pixel_bytes > max_compressed_pixel_bytes) {
        return fail(
            diagnostic,
            "the compressed pixels take %zu bytes, more than a %d x %d picture can need (%zu at most)",
            chunks.pixel_bytes, assets::picture_width, assets::picture_height, max_compressed_pixel_bytes);
    }
    Source source{bytes, size, 0};
    Failure failure{};
    Decoded decoded{};
    if (!decode(&source, &failure, tables.picture.data(), &decoded)) {
        return fail(diagnostic, "damaged PNG file: %s", failure.message);
    }
    if (decoded.width != png_uint_32(assets::picture_width) ||
        decoded.height != png_uint_32(assets::picture_height)) {
        return fail(diagnostic, "the picture must be %d x %d pixels, not %u x %u", assets::picture_width,
                    assets::picture_height, unsigned(decoded.width), unsigned(decoded.height));
    }
    if (decoded.colour_type != PNG_COLOR_TYPE_PALETTE || decoded.bit_depth != 8) {
        return fail(diagnostic, "the picture must be 8-bit indexed colour, not %d-bit %s", decoded.bit_depth,
                    colour_kind(decoded.colour_type));
    }
    std::uint8_t colours[3 * PNG_MAX_PALETTE_LENGTH];
    for (int i = 0; i < decoded.colour_count; ++i) {
        colours[3 * i] = decoded.colours[i].red;
        colours[3 * i + 1] = decoded.colours[i].green;
        colours[3 * i + 2] = decoded.colours[i].blue;
    }
    return picture_from_indices(colours, decoded.colour_count, tables, diagnostic);
}

}  // namespace advert
