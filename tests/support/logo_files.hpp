// Logo files made in the tests: a picture written as any kind of PNG
// (colour type, bit depth, interlace, transparency) or JPEG (quality,
// chroma subsampling, progressive, grey), with libpng and libjpeg-turbo.
#pragma once

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/logo/image.hpp"

namespace logo_files {

using Bytes = std::vector<std::uint8_t>;

// Filled by position in the test tables, so the order of the members matters. PNG does not allow
// every pairing: depths below 8 are for grey and indexed files only, and an indexed file cannot
// have 16 bits.
struct PngKind {
    int colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    int bit_depth = 8;
    bool interlaced = false;
    // Grey and RGB: the colour of the first wholly transparent pixel is
    // written as the transparent colour. Indexed: the alphas go in tRNS.
    bool transparency = false;
};

// Serves as a file name as well as a label: an interlaced 4-bit indexed file with transparency is
// "indexed_4_interlaced_trns".
inline std::string describe(const PngKind& kind) {
    const char* type = kind.colour_type == PNG_COLOR_TYPE_GRAY         ? "grey"
                       : kind.colour_type == PNG_COLOR_TYPE_RGB        ? "rgb"
                       : kind.colour_type == PNG_COLOR_TYPE_PALETTE    ? "indexed"
                       : kind.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? "grey_alpha"
                                                                       : "rgba";
    return std::string(type) + "_" + std::to_string(kind.bit_depth) + (kind.interlaced ? "_interlaced" : "") +
           (kind.transparency ? "_trns" : "");
}

// GoogleTest finds this hook by argument-dependent lookup, so it has to stay in the namespace of
// its type.
inline void PrintTo(const PngKind& kind, std::ostream* out) { *out << describe(kind); }

// The samples of one pixel of a 16-bit file, red, green, blue, alpha; when
// not given, each 8-bit value v is written as v * 257.
using Wide = std::function<void(int x, int y, std::uint16_t* rgba)>;

namespace detail {

// libpng calls this many times for one file, with a piece each time. The io pointer is the Bytes
// that encode_png gave to png_set_write_fn.
inline void append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}
// There is nothing to flush, but a null pointer would not do: libpng would then use its own flush,
// which takes the io pointer for a FILE.
inline void flush(png_structp) {}
// libpng requires that its error handler does not return; the exception carries its message out of
// encode_png.
[[noreturn]] inline void on_error(png_structp, png_const_charp message) { throw std::runtime_error(message); }

}  // namespace detail

// The picture as that kind of PNG. Grey is taken from the red channel, low
// depths from the high bits; an indexed file gets one entry a distinct
// colour (there must be few enough).
inline Bytes encode_png(const logo::Image& image, const PngKind& kind, const Wide& wide = {}) {
    const int w = image.width, h = image.height, depth = kind.bit_depth;
    const bool grey =
        kind.colour_type == PNG_COLOR_TYPE_GRAY || kind.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA;
    const bool alpha = kind.colour_type & PNG_COLOR_MASK_ALPHA;
    // Samples a pixel: 1 for an index or grey, 3 for RGB, and one more with alpha.
    const int channels = kind.colour_type == PNG_COLOR_TYPE_PALETTE ? 1 : (grey ? 1 : 3) + (alpha ? 1 : 0);
    std::vector<png_color> palette;
    std::vector<png_byte> palette_alpha;
    // Kept in step with palette and palette_alpha: a position in one is the same entry in all
    // three, and is the index written to the file.
    std::vector<std::uint32_t> keys;  // the palette's RGBA values
    png_color_16 key{};
    bool key_found = false;
    const int most = (1 << depth) - 1;
    // Each row's samples before packing, at 16 bits.
    std::vector<std::vector<std::uint16_t>> samples(h, std::vector<std::uint16_t>(std::size_t(w) * channels));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = image.pixel(x, y);
            // Multiplying by 257 repeats the byte, 0xAB to 0xABAB, so 255 reaches 65535 and the
            // high byte is still the original value for the lower depths.
            std::uint16_t s16[4] = {std::uint16_t(p[0] * 257), std::uint16_t(p[1] * 257),
                                    std::uint16_t(p[2] * 257), std::uint16_t(p[3] * 257)};
            if (wide && depth == 16) wide(x, y, s16);
            std::uint16_t* out = samples[y].data() + std::size_t(x) * channels;
            if (kind.colour_type == PNG_COLOR_TYPE_PALETTE) {
                // Alpha is part of the key, so two pixels of one colour but different alpha get
                // separate entries, as tRNS holds one alpha an entry.
                const std::uint32_t value = std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
                auto found = std::find(keys.begin(), keys.end(), value);
                if (found == keys.end()) {
                    // Tested before adding: at depth 4 most is 15, so the sixteenth colour is
                    // still taken and the seventeenth throws.
                    if (int(keys.size()) > most) throw std::runtime_error("too many colours for the depth");
                    keys.push_back(value);
                    palette.push_back({p[0], p[1], p[2]});
                    palette_alpha.push_back(p[3]);
                    // push_back may have moved the vector's storage, so the old iterator cannot be
                    // used any more.
                    found = keys.end() - 1;
                }
                out[0] = std::uint16_t(found - keys.begin());
                continue;
            }
            auto at_depth = [&](std::uint16_t s) {
                // Keeps the top bits of the 8-bit value: at depth 2, the greys 0, 85, 170 and 255
                // become 0, 1, 2 and 3.
                return depth == 16 ? s : std::uint16_t((s >> 8) >> (8 - depth));
            };
            int c = 0;
            if (grey) {
                out[c++] = at_depth(s16[0]);
            } else {
                for (int i = 0; i < 3; ++i) out[c++] = at_depth(s16[i]);
            }
            if (alpha) out[c++] = at_depth(s16[3]);
            // Taken from out, already at the file's depth, because readers compare the key with
            // the stored samples. Every pixel with those samples then reads as transparent,
            // whatever its own alpha was.
            if (kind.transparency && !alpha && p[3] == 0 && !key_found) {
                key_found = true;
                key.gray = out[0];
                key.red = out[0];
                if (!grey) {
                    key.green = out[1];
                    key.blue = out[2];
                }
            }
        }
    }
    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, detail::on_error, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &file, detail::append, detail::flush);
    png_set_IHDR(png, info, w, h, depth, kind.colour_type,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette and transparency have to be set before png_write_info, which writes them out
    // ahead of the pixels.
    if (kind.colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        if (kind.transparency)
            png_set_tRNS(png, info, palette_alpha.data(), int(palette_alpha.size()), nullptr);
    } else if (kind.transparency && key_found) {
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    // For Adam7 this returns 7, and libpng then wants every full row again in each pass and picks
    // out the pixels it needs.
    const int passes = kind.interlaced ? png_set_interlace_handling(png) : 1;
    // Rounded up to whole bytes: 9 pixels at 4 bits are 36 bits, so 5 bytes.
    const std::size_t row_bytes = (std::size_t(w) * channels * depth + 7) / 8;
    std::vector<Bytes> rows(h, Bytes(row_bytes, 0));
    for (int y = 0; y < h; ++y) {
        for (std::size_t i = 0; i < samples[y].size(); ++i) {
            const unsigned s = samples[y][i];
            if (depth == 16) {
                // PNG stores 16-bit samples high byte first.
                rows[y][2 * i] = std::uint8_t(s >> 8);
                rows[y][2 * i + 1] = std::uint8_t(s);
            } else if (depth == 8) {
                rows[y][i] = std::uint8_t(s);
            } else {
                const std::size_t bit = i * depth;
                // The leftmost pixel takes the highest bits: at depth 2, sample 1 starts at bit 2
                // and is shifted left by 8 - 2 - 2 = 4. The OR relies on rows starting at zero and
                // on samples that fit the depth.
                rows[y][bit / 8] |= std::uint8_t(s << (8 - depth - bit % 8));
            }
        }
    }
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y) png_write_row(png, rows[y].data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

struct JpegKind {
    int quality = 90;
    int h_sampling = 2, v_sampling = 2;  // of luma against chroma: 2 x 2 is 4:2:0, 1 x 1 is 4:4:4
    bool progressive = false;
    bool grey = false;
    bool cmyk = false;
    // Rows of coded blocks between restart markers; 0 writes none.
    int restart_rows = 0;
};

// Sampling is left out for grey and CMYK, which encode_jpeg writes without using it. Restarts show
// only as present, so kinds that differ just in their number share a name.
inline std::string describe(const JpegKind& kind) {
    std::string name = kind.grey                                      ? "grey"
                       : kind.cmyk                                    ? "cmyk"
                       : kind.h_sampling == 2 && kind.v_sampling == 2 ? "420"
                       : kind.h_sampling == 2                         ? "422"
                       : kind.v_sampling == 2                         ? "440"
                                                                      : "444";
    name += "_q" + std::to_string(kind.quality);
    if (kind.progressive) name += "_progressive";
    if (kind.restart_rows) name += "_restarts";
    return name;
}

inline void PrintTo(const JpegKind& kind, std::ostream* out) { *out << describe(kind); }

namespace detail {
// libjpeg's state off the stack of the function that sets the jump.
struct JpegWriter {
    jpeg_error_mgr manager;  // first: libjpeg's error pointer is ours
    std::jmp_buf jump;
    jpeg_compress_struct compress;
};
// libjpeg's error_exit must not return. As manager is the first member, the error pointer is also
// the address of the JpegWriter, whose jump leads back into encode_jpeg.
[[noreturn]] inline void on_jpeg_error(j_common_ptr common) {
    std::longjmp(reinterpret_cast<JpegWriter*>(common->err)->jump, 1);
}
}  // namespace detail

// The picture's colours (alpha dropped) as that kind of JPEG.
inline Bytes encode_jpeg(const logo::Image& image, const JpegKind& kind) {
    const auto writer = std::make_unique<detail::JpegWriter>();
    jpeg_compress_struct& compress = writer->compress;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    compress.err = jpeg_std_error(&writer->manager);
    // Set after jpeg_std_error, which fills in all the handlers and would put its own, which ends
    // the process, back here.
    writer->manager.error_exit = detail::on_jpeg_error;
    jpeg_create_compress(&compress);
    // Zero on the first pass, 1 when on_jpeg_error jumps back. Throwing from here keeps the
    // exception out of libjpeg's C frames.
    if (setjmp(writer->jump)) {
        jpeg_destroy_compress(&compress);
        throw std::runtime_error("libjpeg could not write the test picture");
    }
    // With out null, libjpeg allocates the buffer itself and enlarges it as needed; freeing it is
    // left to this function.
    jpeg_mem_dest(&compress, &out, &size);
    compress.image_width = JDIMENSION(image.width);
    compress.image_height = JDIMENSION(image.height);
    compress.input_components = kind.grey ? 1 : kind.cmyk ? 4 : 3;
    compress.in_color_space = kind.grey ? JCS_GRAYSCALE : kind.cmyk ? JCS_CMYK : JCS_RGB;
    // Chooses the file's colour space from in_color_space, so that must be set first; the quality,
    // sampling and progression set below would be overwritten if they came earlier.
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, kind.quality, TRUE);
    if (!kind.grey && !kind.cmyk) {
        // Component 0 is luma. Chroma stays at 1 x 1, so a factor of 2 here halves the chroma in
        // that direction.
        compress.comp_info[0].h_samp_factor = kind.h_sampling;
        compress.comp_info[0].v_samp_factor = kind.v_sampling;
    }
    if (kind.progressive) jpeg_simple_progression(&compress);
    compress.restart_in_rows = kind.restart_rows;
    jpeg_start_compress(&compress, TRUE);
    std::vector<std::uint8_t> row(std::size_t(image.width) * compress.input_components);
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
    while (compress.next_scanline < compress.image_height) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.pixel(x, int(compress.next_scanline));
            // Grey reads only the red channel. For CMYK the first three samples are the inverted
            // colours, and c % 3 makes the fourth the inverted red again: 255, 170, 0 becomes 0,
            // 85, 255, 0.
            for (int c = 0; c < compress.input_components; ++c)
                row[std::size_t(x) * compress.input_components + c] =
                    kind.cmyk ? std::uint8_t(255 - p[c % 3]) : p[c];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&compress, rows, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    // out and size are final only once jpeg_finish_compress has run, so the copy comes after it.
    Bytes file(out, out + size);
    std::free(out);
    return file;
}

}  // namespace logo_files
