#include "host/logo/decode.hpp"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "host/logo/png_stream.hpp"

namespace logo {

namespace {

// ---- PNG ------------------------------------------------------------------

struct PngSource {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t at;
};

struct Failure {
    char message[160];
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
    auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message ? message : "unknown fault");
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void read_png_bytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->size - source->at < count) png_error(png, "the file ends too early");
    std::memcpy(out, source->bytes + source->at, count);
    source->at += count;
}

// Only the caller's objects and plain data live in this frame: libpng
// leaves it by longjmp on error. false with `size_fault` set when the
// header is beyond the reader's limits.
bool read_png(PngSource* source, Failure* failure, Image* image, std::vector<png_bytep>* rows,
              std::string* size_fault) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, failure, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(failure->message, sizeof failure->message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, source, read_png_bytes);
    // Every chunk but the header, the colour table, its transparency and the
    // pixels is passed over unread: gamma and colour profiles are not
    // applied, and text can be compressed a thousand to one.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // No limit of libpng's own on a chunk's length (beyond the format's 2^31
    // - 1), so that it refuses the files the page's reader refuses: the
    // chunks it keeps are a kilobyte at most, the others it passes over.
    png_set_chunk_malloc_max(png, 0);
    // Compressed data past the last row is an error, not a warning: libpng
    // would otherwise inflate all of it.
    png_set_benign_errors(png, 0);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (!check_size(width, height, *size_fault)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // To 8-bit RGBA: colour table and low depths expanded, the transparent
    // colour to alpha, 16 bits rounded, grey to RGB, opaque alpha added.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image->width = int(width);
    image->height = int(height);
    image->rgba.assign(std::size_t(width) * height * 4, 0);
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = image->rgba.data() + std::size_t(y) * width * 4;
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// ---- JPEG -----------------------------------------------------------------

struct JpegReader {
    jpeg_error_mgr manager;  // first, so that libjpeg's pointer to it is ours
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    jpeg_decompress_struct decompress;
    jpeg_progress_mgr progress;
};

[[noreturn]] void on_jpeg_error(j_common_ptr common) {
    auto* reader = reinterpret_cast<JpegReader*>(common->err);
    (*common->err->format_message)(common, reader->message);
    std::longjmp(reader->jump, 1);
}

// A warning (level -1) is damage libjpeg would paper over, a file cut short
// filled with grey: refused, as the maker page's decoder refuses it.
void on_jpeg_message(j_common_ptr common, int level) {
    if (level >= 0) return;
    auto* reader = reinterpret_cast<JpegReader*>(common->err);
    (*common->err->format_message)(common, reader->message);
    std::longjmp(reader->jump, 1);
}

// A progressive file may hold any number of scans, each a pass over the
// whole picture; encoders write about ten.
constexpr int max_scans = 256;

void count_scans(j_common_ptr common) {
    auto* reader = reinterpret_cast<JpegReader*>(common->err);
    if (reader->decompress.input_scan_number > max_scans) {
        std::snprintf(reader->message, sizeof reader->message, "more than %d scans", max_scans);
        std::longjmp(reader->jump, 1);
    }
}

// As read_png: only the caller's objects and plain data in this frame, and
// libjpeg's state in the caller's reader, not in this frame's variables.
bool read_jpeg(const std::uint8_t* bytes, std::size_t size, JpegReader* reader, Image* image,
               std::string* fault) {
    jpeg_decompress_struct& decompress = reader->decompress;
    decompress.err = jpeg_std_error(&reader->manager);
    reader->manager.error_exit = on_jpeg_error;
    reader->manager.emit_message = on_jpeg_message;
    jpeg_create_decompress(&decompress);
    if (setjmp(reader->jump)) {
        jpeg_destroy_decompress(&decompress);
        return false;
    }
    reader->progress.progress_monitor = count_scans;
    decompress.progress = &reader->progress;
    jpeg_mem_src(&decompress, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&decompress, TRUE);
    if (!check_size(decompress.image_width, decompress.image_height, *fault)) {
        jpeg_destroy_decompress(&decompress);
        return false;
    }
    if (decompress.jpeg_color_space != JCS_GRAYSCALE && decompress.jpeg_color_space != JCS_YCbCr &&
        decompress.jpeg_color_space != JCS_RGB) {
        *fault = "the JPEG file is in CMYK; save it as RGB";
        jpeg_destroy_decompress(&decompress);
        return false;
    }
    // The accurate integer transform and smooth chroma upsampling: libjpeg's
    // defaults, stated here because the maker page must decode the same.
    decompress.dct_method = JDCT_ISLOW;
    decompress.do_fancy_upsampling = TRUE;
    decompress.do_block_smoothing = TRUE;
    decompress.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&decompress);
    image->width = int(decompress.output_width);
    image->height = int(decompress.output_height);
    image->rgba.assign(std::size_t(image->width) * image->height * 4, 0);
    while (decompress.output_scanline < decompress.output_height) {
        JSAMPROW row = image->rgba.data() + std::size_t(decompress.output_scanline) * image->width * 4;
        jpeg_read_scanlines(&decompress, &row, 1);
    }
    jpeg_finish_decompress(&decompress);
    jpeg_destroy_decompress(&decompress);
    return true;
}

bool is_png(const std::uint8_t* bytes, std::size_t size) {
    static constexpr std::uint8_t signature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    return size >= sizeof signature && std::memcmp(bytes, signature, sizeof signature) == 0;
}

bool is_jpeg(const std::uint8_t* bytes, std::size_t size) {
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

}  // namespace

bool decode_png(const std::uint8_t* bytes, std::size_t size, Image& image, std::string& error) {
    if (!is_png(bytes, size)) {
        error = "not a PNG file";
        return false;
    }
    // The file's structure first, as the page's reader sees it: libpng
    // would inflate every byte of a stream that holds more than the pixels
    // before it said so.
    png::Stream stream;
    if (!png::read_stream(bytes, size, stream, error)) return false;
    PngSource source{bytes, size, 0};
    Failure failure{};
    std::vector<png_bytep> rows;
    std::string size_fault;
    if (read_png(&source, &failure, &image, &rows, &size_fault)) return true;
    error = size_fault.empty() ? std::string("damaged PNG file: ") + failure.message : size_fault;
    image = Image{};
    return false;
}

bool decode_jpeg(const std::uint8_t* bytes, std::size_t size, Image& image, std::string& error) {
    if (!is_jpeg(bytes, size)) {
        error = "not a JPEG file";
        return false;
    }
    JpegReader reader{};
    std::string fault;
    if (read_jpeg(bytes, size, &reader, &image, &fault)) return true;
    error = fault.empty() ? std::string("damaged JPEG file: ") + reader.message : fault;
    image = Image{};
    return false;
}

bool decode(const std::uint8_t* bytes, std::size_t size, Image& image, std::string& error) {
    if (is_png(bytes, size)) return decode_png(bytes, size, image, error);
    if (is_jpeg(bytes, size)) return decode_jpeg(bytes, size, image, error);
    error = "neither a PNG nor a JPEG file";
    return false;
}

}  // namespace logo
