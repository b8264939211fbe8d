// A picture's PNG file read as the maker's web page reads it, by the parts
// that need no PNG library (png_parts.hpp) around an inflate that behaves
// as the browser's does, against libpng's reading of the same bytes
// (read_picture_png, as phosphor-make reads it). The page takes 8-bit
// indexed pictures only, phosphor-make any kind: whatever the page accepts
// phosphor-make accepts with the same picture and palette, and an indexed
// picture that phosphor-make accepts the page accepts too.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/rules.hpp"
#include "contract.hpp"
#include "host/advert/rule_text.hpp"
#include "host/png/picture_png.hpp"
#include "host/png/png_parts.hpp"

namespace {

// The zlib stream inflated as the page inflates it (DecompressionStream
// "deflate"): it reads `most` + 1 bytes at most, enough to see a stream
// that has too much, and stops there; else the whole stream, which must end
// whole, its checksum right. False when it does not inflate.
bool inflate_as_the_page(const std::uint8_t* stream, std::size_t size, std::size_t most,
                         std::vector<std::uint8_t>& out) {
    out.assign(most + 1, 0);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(stream);
    z.avail_in = uInt(size);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int status = Z_OK;
    while (status == Z_OK && z.avail_out > 0) status = inflate(&z, Z_NO_FLUSH);
    const std::size_t made = out.size() - z.avail_out;
    inflateEnd(&z);
    // Past the longest picture the page stops reading, whatever follows.
    if (made == out.size()) return true;
    // A stream that ended whole, with nothing after it.
    if (status != Z_STREAM_END || z.avail_in != 0) return false;
    out.resize(made);
    return true;
}

// The page's answer: true with the tables, or false with the refusal.
bool read_as_the_page(const std::uint8_t* data, std::size_t size, png::PictureTables& tables,
                      assets::Diagnostic& diagnostic) {
    png::Contents contents;
    static std::uint8_t stream[png::max_compressed_pixel_bytes];
    if (!png::check_file(data, size, diagnostic) ||
        !png::read_chunks(data, size, contents, stream, diagnostic))
        return false;
    std::vector<std::uint8_t> pixels;
    if (!inflate_as_the_page(stream, contents.stream_size, png::pixel_data_bytes(contents.header.interlaced),
                             pixels)) {
        advert::fail(diagnostic, "damaged PNG file: the pixel data does not inflate");
        return false;
    }
    if (!png::unfilter(pixels.data(), pixels.size(), contents.header.interlaced, tables.picture.data(),
                       diagnostic))
        return false;
    assets::Faults faults(&diagnostic, 1);
    return png::picture_from_indices(contents.colours, contents.colour_count, tables, faults);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    png::PictureTables by_libpng, by_parts;
    assets::Diagnostic libpng_fault, parts_fault;
    assets::Faults libpng_faults(&libpng_fault, 1);
    const bool libpng_accepts = png::read_picture_png(data, size, by_libpng, libpng_faults);
    const bool parts_accept = read_as_the_page(data, size, by_parts, parts_fault);
    fuzz::expect(!parts_accept || libpng_accepts, "libpng accepts what the page's parts accept");
    png::Contents contents;
    static std::uint8_t stream[png::max_compressed_pixel_bytes];
    assets::Diagnostic header_fault;
    const bool indexed = png::check_file(data, size, header_fault) &&
                         png::read_chunks(data, size, contents, stream, header_fault);
    fuzz::expect(!libpng_accepts || !indexed || parts_accept,
                 "the page's parts accept an indexed picture that libpng accepts");
    if (!parts_accept) {
        fuzz::expect_refusal(parts_fault);
        fuzz::expect(parts_fault.line == 0 && parts_fault.page == 0, "a PNG file has no lines to blame");
        return 0;
    }
    fuzz::expect(by_parts.picture == by_libpng.picture, "the page's parts read libpng's palette indices");
    fuzz::expect(by_parts.palette == by_libpng.palette, "the page's parts read libpng's palette");
    return 0;
}
