#include "host/image/image.hpp"

#include <png.h>
#include <zlib.h>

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

// Rows the same as the row above them, when they are most of the image (an
// image enlarged from a smaller one); none otherwise. Those rows go out as
// their difference from the row above, all zeros, which deflate packs at
// once; every other row goes out unfiltered.
std::vector<bool> repeated_rows(png_bytep* rows, int height, std::size_t stride) {
    std::vector<bool> repeated(std::size_t(height), false);
    int count = 0;
    for (int y = 1; y < height; ++y) {
        if (rows[y] != rows[y - 1] && std::memcmp(rows[y], rows[y - 1], stride) != 0) continue;
        repeated[std::size_t(y)] = true;
        ++count;
    }
    if (2 * count <= height) return {};
    return repeated;
}

// How zlib packs a palette image.
struct Deflate {
    int level;
    bool runs_only;  // matches only of the byte before (Z_RLE)
};

// Only plain data lives in this frame: libpng leaves it by longjmp on error.
// With colours, a palette image of one byte a pixel; without, RGBA. Packed
// as `deflate` says, each row filtered as `up` says (Up, or none; all none
// when it is empty).
bool encode(int width, int height, const png_color* colours, Deflate deflate, const std::vector<bool>& up,
            png_bytep* rows, PngSink* sink) {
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
    if (colours) png_set_PLTE(png, info, colours, platform::dac_entries);
    // The images written here are drawn, not photographed: a frame's indices
    // and an icon enlarged from a few logo pixels repeat in long runs and
    // blocks, and pack best unfiltered (a third smaller than with libpng's
    // filters chosen row by row, which suit photographs, and in a third of
    // their time). When some rows go out as Up, libpng must know of both
    // filters when it starts the first row (it has no row above, so none is
    // as good for it).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, up.empty() ? PNG_FILTER_NONE : PNG_FILTER_NONE | PNG_FILTER_UP);
    png_set_compression_level(png, deflate.level);
    if (deflate.runs_only) png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        if (y > 0 && !up.empty())
            png_set_filter(png, PNG_FILTER_TYPE_BASE, up[std::size_t(y)] ? PNG_FILTER_UP : PNG_FILTER_NONE);
        png_write_row(png, rows[y]);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Packed as `deflate` says; all but the longest search send
// repeated rows as Up (see repeated_rows), which leaves every row
// unfiltered, the smallest file.
// Rows top first, any two of which may be the same row.
std::vector<std::uint8_t> encode_rows(int width, std::vector<png_bytep> rows, int bytes_per_pixel,
                                      const png_color* colours, Deflate deflate) {
    const int height = int(rows.size());
    const std::size_t stride = std::size_t(width) * std::size_t(bytes_per_pixel);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(stride * std::size_t(height) / 2);
    PngSink sink{&bytes};
    const std::vector<bool> up =
        deflate.level < 9 ? repeated_rows(rows.data(), height, stride) : std::vector<bool>();
    if (!encode(width, height, colours, deflate, up, rows.data(), &sink))
        throw arguments::failure("libpng could not encode an image");
    return bytes;
}

// The rows of an image held whole.
std::vector<png_bytep> rows_of(const std::uint8_t* pixels, int width, int height, int bytes_per_pixel) {
    const std::size_t stride = std::size_t(width) * std::size_t(bytes_per_pixel);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[std::size_t(y)] = const_cast<png_bytep>(pixels + std::size_t(y) * stride);
    return rows;
}

std::vector<std::uint8_t> encode_palette_rows(int width, std::vector<png_bytep> rows, const std::uint8_t* dac,
                                              PngPacking packing) {
    png_color colours[platform::dac_entries];
    platform::pc::dac_colours(dac, [&](int entry, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        colours[entry] = {red, green, blue};
    });
    // zlib's levels: 6 is its default, 9 its longest search.
    const Deflate deflate = packing == PngPacking::smallest ? Deflate{9, false}
                            : packing == PngPacking::runs   ? Deflate{6, true}
                                                            : Deflate{6, false};
    return encode_rows(width, std::move(rows), 1, colours, deflate);
}

}  // namespace

std::vector<std::uint8_t> encode_png(const IndexedImage& image, const std::uint8_t* dac, PngPacking packing) {
    return encode_palette_rows(image.width, rows_of(image.pixels.data(), image.width, image.height, 1), dac,
                               packing);
}

std::vector<std::uint8_t> encode_png(const SharedRowsImage& image, const std::uint8_t* dac,
                                     PngPacking packing) {
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) rows[std::size_t(y)] = const_cast<png_bytep>(image.row(y));
    return encode_palette_rows(image.width, std::move(rows), dac, packing);
}

std::vector<std::uint8_t> encode_rgba_png(int width, int height, const std::uint8_t* rgba) {
    return encode_rows(width, rows_of(rgba, width, height, 4), 4, nullptr, Deflate{6, false});
}

}  // namespace image
