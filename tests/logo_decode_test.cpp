// Logo files into RGBA: the maker page's PNG reader (png_stream, with an
// inflate of its own) gives libpng's pixels for every colour type, depth
// and interlace; JPEGs of every common kind are read; broken and oversized
// files are refused with their reason.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/logo/decode.hpp"
#include "host/logo/png_stream.hpp"
#include "support/case_names.hpp"
#include "support/logo_cases.hpp"
#include "support/logo_files.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using logo::Image;
using logo_files::JpegKind;
using logo_files::PngKind;

// The page's way: the chunk walk, an inflate, the pixels.
bool read_as_the_page_does(const Bytes& file, Image& image, std::string& error) {
    logo::png::Stream stream;
    if (!logo::png::read_stream(file.data(), file.size(), stream, error)) return false;
    Bytes inflated(logo::png::inflated_size(stream.header));
    uLongf size = uLongf(inflated.size());
    if (uncompress(inflated.data(), &size, stream.zlib.data(), uLong(stream.zlib.size())) != Z_OK) {
        error = "inflate failed";
        return false;
    }
    return logo::png::decode_pixels(stream, inflated.data(), size, image, error);
}

// "" if equal, else where they first differ.
std::string first_difference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height)
        return "sizes " + std::to_string(a.width) + " x " + std::to_string(a.height) + " and " +
               std::to_string(b.width) + " x " + std::to_string(b.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 4; ++c)
                if (a.pixel(x, y)[c] != b.pixel(x, y)[c])
                    return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " +
                           std::to_string(c) + ": " + std::to_string(a.pixel(x, y)[c]) + " and " +
                           std::to_string(b.pixel(x, y)[c]);
    return "";
}

// A picture with something in every bit: smooth colours, partial alpha,
// fully transparent pixels; for an indexed file, 2^depth colours at most.
Image test_picture(int width, int height, const PngKind& kind) {
    Image image = logo_cases::canvas(width, height, {});
    // One entry is left for the transparent pixels' colour.
    const int entries = (1 << (kind.bit_depth < 8 ? kind.bit_depth : 4)) - 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            logo_cases::Rgba c{std::uint8_t(x * 255 / width), std::uint8_t(y * 255 / height),
                               std::uint8_t((x * 7 + y * 13) & 0xFF), std::uint8_t((x + y) * 40)};
            if (kind.colour_type == PNG_COLOR_TYPE_PALETTE) {
                const int e = (x * 3 + y * 5) % entries;
                c = {std::uint8_t(e * 60), std::uint8_t(255 - e * 30), std::uint8_t(e * 17),
                     std::uint8_t(e == 1 ? 0 : 255 - e * 8)};
            }
            // Every ninth pixel wholly transparent, in the same colour each
            // time so that grey and RGB files can name it in tRNS.
            if ((x + 2 * y) % 9 == 0) c = {10, 20, 30, 0};
            logo_cases::put(image, x, y, c);
        }
    return image;
}

struct PngCase {
    PngKind kind;
    int width, height;
};
void PrintTo(const PngCase& c, std::ostream* out) {
    testing_support::print_case(out, logo_files::describe(c.kind), "width", c.width, "height", c.height);
}

std::vector<PngCase> png_cases() {
    std::vector<PngCase> cases;
    const struct {
        int type;
        std::vector<int> depths;
    } types[] = {{PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}},
                 {PNG_COLOR_TYPE_RGB, {8, 16}},
                 {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},
                 {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
                 {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}}};
    for (const auto& type : types)
        for (int depth : type.depths)
            for (bool interlaced : {false, true})
                for (bool transparency : {false, true}) {
                    if (transparency && (type.type & PNG_COLOR_MASK_ALPHA)) continue;
                    cases.push_back({{type.type, depth, interlaced, transparency}, 37, 23});
                }
    // Pictures smaller than an interlace pass, and a single pixel.
    cases.push_back({{PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false}, 3, 2});
    cases.push_back({{PNG_COLOR_TYPE_GRAY, 1, true, false}, 1, 1});
    cases.push_back({{PNG_COLOR_TYPE_PALETTE, 2, true, true}, 5, 9});
    return cases;
}

class PngKinds : public testing::TestWithParam<PngCase> {};

TEST_P(PngKinds, ThePagesReaderGivesLibpngsPixels) {
    const PngCase& c = GetParam();
    const Bytes file = logo_files::encode_png(test_picture(c.width, c.height, c.kind), c.kind);
    Image by_libpng, by_page;
    std::string error;
    ASSERT_TRUE(logo::decode(file.data(), file.size(), by_libpng, error)) << error;
    ASSERT_TRUE(read_as_the_page_does(file, by_page, error)) << error;
    EXPECT_EQ(first_difference(by_libpng, by_page), "");
}

INSTANTIATE_TEST_SUITE_P(Logo, PngKinds, testing::ValuesIn(png_cases()), [](const auto& info) {
    return logo_files::describe(info.param.kind) + "_" + std::to_string(info.param.width) + "x" +
           std::to_string(info.param.height);
});

// Every 16-bit value to the same 8 bits on both ways, rounded to nearest.
TEST(LogoPng, SixteenBitSamplesAreRoundedAlikeByLibpngAndThePage) {
    const PngKind kind{PNG_COLOR_TYPE_GRAY, 16};
    const Image shape = logo_cases::canvas(256, 256, {});
    const Bytes file = logo_files::encode_png(
        shape, kind, [](int x, int y, std::uint16_t* s) { s[0] = std::uint16_t(y << 8 | x); });
    Image by_libpng, by_page;
    std::string error;
    ASSERT_TRUE(logo::decode(file.data(), file.size(), by_libpng, error)) << error;
    ASSERT_TRUE(read_as_the_page_does(file, by_page, error)) << error;
    ASSERT_EQ(first_difference(by_libpng, by_page), "");
    for (unsigned v = 0; v < 65536; ++v) {
        const unsigned expected = (v * 255 + 32767) / 65535;
        ASSERT_EQ(by_libpng.pixel(int(v & 0xFF), int(v >> 8))[0], expected) << "sample " << v;
    }
}

// The file with its pixels' zlib stream replaced: its header and colour
// table as they were, the stream in one IDAT chunk, the end chunk.
Bytes with_stream(const Bytes& png, const Bytes& raw) {
    Bytes packed(compressBound(uLong(raw.size())));
    uLongf size = uLongf(packed.size());
    compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 9);
    packed.resize(size);
    std::size_t at = 8;
    while (std::memcmp(png.data() + at + 4, "IDAT", 4) != 0)
        at += 12 + (std::size_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]);
    Bytes file(png.begin(), png.begin() + std::ptrdiff_t(at));
    auto chunk = [&file](const char* type, const Bytes& data) {
        const std::uint32_t n = std::uint32_t(data.size());
        for (int i = 0; i < 4; ++i) file.push_back(std::uint8_t(n >> (24 - 8 * i)));
        const std::size_t start = file.size();
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), data.begin(), data.end());
        const std::uint32_t crc = std::uint32_t(crc32(0, file.data() + start, uInt(4 + n)));
        for (int i = 0; i < 4; ++i) file.push_back(std::uint8_t(crc >> (24 - 8 * i)));
    };
    chunk("IDAT", packed);
    chunk("IEND", {});
    return file;
}

// A colour index past the end of the table: libpng reads it as opaque
// black, and so must the page.
TEST(LogoPng, AnIndexPastTheTableIsOpaqueBlackOnBothWays) {
    // One entry in the table, and every pixel index 1.
    const Bytes one_entry =
        logo_files::encode_png(logo_cases::canvas(4, 4, {9, 9, 9, 255}), {PNG_COLOR_TYPE_PALETTE, 8});
    Bytes raw(4 * 5, 1);
    for (std::size_t i = 0; i < raw.size(); i += 5) raw[i] = 0;  // each row's filter byte
    const Bytes index_beyond = with_stream(one_entry, raw);
    Image by_libpng, by_page;
    std::string error;
    ASSERT_TRUE(logo::decode(index_beyond.data(), index_beyond.size(), by_libpng, error)) << error;
    ASSERT_TRUE(read_as_the_page_does(index_beyond, by_page, error)) << error;
    EXPECT_EQ(first_difference(by_libpng, by_page), "");
    EXPECT_EQ(std::vector<int>(by_page.pixel(1, 0), by_page.pixel(1, 0) + 4),
              (std::vector<int>{0, 0, 0, 255}));
}

class JpegKinds : public testing::TestWithParam<JpegKind> {};

// Read at their size, and near the picture they were made from.
TEST_P(JpegKinds, AreReadAtTheirSizeAndCloseToTheirSource) {
    const JpegKind& kind = GetParam();
    Image source = logo_cases::photo_art(123, 77);
    if (kind.grey)
        for (std::size_t i = 0; i < source.rgba.size(); i += 4)
            source.rgba[i + 1] = source.rgba[i + 2] = source.rgba[i];
    const Bytes file = logo_files::encode_jpeg(source, kind);
    Image image;
    std::string error;
    ASSERT_TRUE(logo::decode(file.data(), file.size(), image, error)) << error;
    ASSERT_EQ(image.width, 123);
    ASSERT_EQ(image.height, 77);
    long total = 0;
    for (std::size_t i = 0; i < image.rgba.size(); ++i)
        total += i % 4 == 3 ? 255 - image.rgba[i] : std::labs(long(image.rgba[i]) - source.rgba[i]);
    EXPECT_LT(double(total) / double(image.rgba.size()), 6.0);
}

INSTANTIATE_TEST_SUITE_P(Logo, JpegKinds,
                         testing::Values(JpegKind{90, 2, 2}, JpegKind{90, 2, 1}, JpegKind{90, 1, 1},
                                         JpegKind{90, 2, 2, true}, JpegKind{90, 1, 1, false, true},
                                         JpegKind{90, 1, 1, true, true},
                                         JpegKind{90, 2, 2, false, false, false, 2}),
                         [](const auto& info) { return logo_files::describe(info.param); });

// A 16-bit header claiming a picture larger than any logo.
Bytes huge_png() {
    Bytes file = logo_files::encode_png(logo_cases::canvas(2, 2, {}), {PNG_COLOR_TYPE_RGB_ALPHA, 8});
    const std::uint32_t side = 20000;
    for (int i = 0; i < 4; ++i) {
        file[16 + i] = std::uint8_t(side >> (24 - 8 * i));
        file[20 + i] = std::uint8_t(side >> (24 - 8 * i));
    }
    const std::uint32_t crc = std::uint32_t(crc32(0, file.data() + 12, 17));
    for (int i = 0; i < 4; ++i) file[29 + i] = std::uint8_t(crc >> (24 - 8 * i));
    return file;
}

struct Refusal {
    std::string name;
    Bytes (*file)();   // made when the case runs, not when the table is listed
    std::string says;  // the command line's reason
    bool page_too;     // a PNG the page's reader must refuse as well
};
void PrintTo(const Refusal& r, std::ostream* out) {
    testing_support::print_case(out, r.name, "says", r.says, "page_too", r.page_too);
}

Bytes small_png() {
    return logo_files::encode_png(logo_cases::canvas(8, 8, {1, 2, 3, 255}), {PNG_COLOR_TYPE_RGB, 8});
}
Bytes small_jpeg() { return logo_files::encode_jpeg(logo_cases::photo_art(32, 32), JpegKind{}); }

std::vector<Refusal> refusals() {
    return {
        {"neither_png_nor_jpeg", [] { return Bytes{'G', 'I', 'F', '8', '9', 'a'}; },
         "neither a PNG nor a JPEG file", false},
        {"png_cut_short",
         [] {
             const Bytes png = small_png();
             return Bytes(png.begin(), png.begin() + 40);
         },
         "damaged PNG file", true},
        {"png_header_crc",
         [] {
             Bytes png = small_png();
             png[30] ^= 1;  // the header's CRC-32
             return png;
         },
         "damaged PNG file", true},
        {"png_chunk_type_not_letters",
         [] {
             Bytes png = small_png();
             png[png.size() - 8] = '1';  // IEND's first letter
             return png;
         },
         "damaged PNG file", true},
        {"png_too_large", huge_png, "20000 x 20000 pixels, more than a logo needs", true},
        // The pixels followed, in the same stream, by 16 MB of zeros: libpng
        // would inflate all of them to find that they are too many.
        {"png_more_compressed_data_than_its_pixels_need",
         [] {
             Bytes raw(8 * (8 * 3 + 1), 0);
             raw.resize(raw.size() + (16u << 20), 0);
             return with_stream(small_png(), raw);
         },
         "more than a 8 x 8 picture can need", true},
        {"jpeg_cut_short_in_its_tables",
         [] {
             const Bytes jpeg = small_jpeg();
             return Bytes(jpeg.begin(), jpeg.begin() + 200);
         },
         "damaged JPEG file", false},
        {"jpeg_cut_short_in_its_pixels",
         [] {
             const Bytes jpeg = small_jpeg();
             return Bytes(jpeg.begin(), jpeg.end() - 100);
         },
         "damaged JPEG file", false},
        {"jpeg_in_cmyk",
         [] {
             return logo_files::encode_jpeg(logo_cases::photo_art(16, 16),
                                            JpegKind{90, 1, 1, false, false, true});
         },
         "CMYK", false},
    };
}

class Refusals : public testing::TestWithParam<Refusal> {};

TEST_P(Refusals, AreRefusedWithTheirReason) {
    const Refusal& r = GetParam();
    const Bytes file = r.file();
    Image image;
    std::string error;
    EXPECT_FALSE(logo::decode(file.data(), file.size(), image, error));
    EXPECT_NE(error.find(r.says), std::string::npos) << error;
    if (r.page_too) {
        std::string page_error;
        EXPECT_FALSE(read_as_the_page_does(file, image, page_error));
        EXPECT_NE(page_error.find(r.says), std::string::npos) << page_error;
    }
}

INSTANTIATE_TEST_SUITE_P(Logo, Refusals, testing::ValuesIn(refusals()), testing_support::case_name);

}  // namespace
