#include "host/image/image.hpp"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

#include "host/output/output_file.hpp"
#include "platform/platform.hpp"

namespace image {

namespace {

struct PngSink {
    std::vector<std::uint8_t>* bytes;
};

void append_bytes(png_structp png, png_bytep data, png_size_t size) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void flush_nothing(png_structp) {}

// Only plain data lives in this frame: libpng leaves it by longjmp on error.
// With colours, a palette image of one byte a pixel; without, RGBA.
bool encode(int width, int height, const png_color* colours, png_bytep* rows, PngSink* sink) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, append_bytes, flush_nothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 colours ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The values are sRGB, as the videos say too; gAMA and cHRM give sRGB's
    // own gamma and primaries to readers that know only those chunks.
    png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (colours) {
        png_set_PLTE(png, info, colours, platform::dac_entries);
        // A frame's indices repeat in long runs and blocks: they pack best
        // unfiltered and with deflate's longest search, a third smaller than
        // with libpng's defaults, which suit photographs.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 9);
    }
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<std::uint8_t> encode_rows(int width, int height, int bytes_per_pixel, const std::uint8_t* pixels,
                                      const png_color* colours) {
    const std::size_t stride = std::size_t(width) * std::size_t(bytes_per_pixel);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[std::size_t(y)] = const_cast<png_bytep>(pixels + std::size_t(y) * stride);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(stride * std::size_t(height) / 2);
    PngSink sink{&bytes};
    if (!encode(width, height, colours, rows.data(), &sink)) throw arguments::failure("libpng could not encode an image");
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> encode_png(const IndexedImage& image, const std::uint8_t* dac) {
    png_color colours[platform::dac_entries];
    platform::pc::dac_colours(dac, [&](int entry, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        colours[entry] = {red, green, blue};
    });
    return encode_rows(image.width, image.height, 1, image.pixels.data(), colours);
}

std::vector<std::uint8_t> encode_rgba_png(int width, int height, const std::uint8_t* rgba) {
    return encode_rows(width, height, 4, rgba, nullptr);
}

}  // namespace image
