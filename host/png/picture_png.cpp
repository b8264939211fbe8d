#include "host/png/picture_png.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "host/png/png_parts.hpp"
#include "host/advert/rule_text.hpp"

namespace png {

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

// What the file says, and whether its header keeps the picture's rules
// (and then the pixels are read).
struct Decoded {
    png::Header header;
    png_color colours[PNG_MAX_PALETTE_LENGTH];
    int colour_count;
    bool fits;
    assets::Diagnostic header_fault;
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
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, colour_type = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bit_depth, &colour_type, &interlace, nullptr, nullptr);
    decoded->header = {width, height, bit_depth, colour_type, interlace != PNG_INTERLACE_NONE};
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) == 0) count = 0;
    decoded->colour_count = count;
    for (int i = 0; i < count; ++i) decoded->colours[i] = colours[i];
    decoded->fits = png::check_header(decoded->header, decoded->header_fault);
    if (decoded->fits) {
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        png_bytep rows[assets::picture_height];
        for (int y = 0; y < assets::picture_height; ++y) rows[y] = pixels + y * assets::picture_width;
        png_read_image(png, rows);
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool read_picture_png(const std::uint8_t* bytes, std::size_t size, PictureTables& tables,
                      assets::Faults& faults) {
    assets::Diagnostic diagnostic;
    if (!png::check_file(bytes, size, diagnostic)) {
        faults.add() = diagnostic;
        return false;
    }
    Source source{bytes, size, 0};
    Failure failure{};
    Decoded decoded{};
    if (!decode(&source, &failure, tables.picture.data(), &decoded)) {
        assets::Diagnostic& fault = faults.add();
        advert::fail(fault, "damaged PNG file: ");
        return advert::append(fault, failure.message);
    }
    if (!decoded.fits) {
        faults.add() = decoded.header_fault;
        return false;
    }
    std::uint8_t colours[3 * PNG_MAX_PALETTE_LENGTH];
    for (int i = 0; i < decoded.colour_count; ++i) {
        colours[3 * i] = decoded.colours[i].red;
        colours[3 * i + 1] = decoded.colours[i].green;
        colours[3 * i + 2] = decoded.colours[i].blue;
    }
    return picture_from_indices(colours, decoded.colour_count, tables, faults);
}

}  // namespace png
