// An advert's picture from a PNG file: the file the capture tool writes is
// read back exactly, and every other kind of file is refused with its rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "assets/crc32.hpp"
#include "assets/layout.hpp"
#include "assets/palette.hpp"
#include "host/image/image.hpp"
#include "host/png/picture_png.hpp"
#include "host/png/png_parts.hpp"
#include "host/png/template.hpp"
#include "platform/pc.hpp"
#include "support/builtin_advert.hpp"
#include "support/case_names.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// What `phosphor-capture --assets` writes as picture.png.
Bytes captured_picture_png() { return png::template_of(builtin::tables)[0].bytes; }

// A PNG file written here, as another paint program might.
struct PngFile {
    // The defaults describe a file that the reader accepts; each case changes only what it is
    // about. `pixels` must agree with the size and the colour type, except for its length, which
    // encoded() adjusts.
    int width = assets::picture_width, height = assets::picture_height;
    int bit_depth = 8, colour_type = PNG_COLOR_TYPE_PALETTE;
    std::vector<png_color> colours;  // the built-in palette's 256 entries unless changed
    Bytes pixels;                    // packed rows; the built-in picture unless changed
    bool interlaced = false, transparency = false, gamma = false;
    int filters = 0;  // PNG_FILTER_NONE, ...: the filters libpng may choose from; 0 for its default

    PngFile() {
        for (int i = 0; i < 256; ++i) {
            const std::uint8_t* rgb = builtin::palette.data() + 3 * i;
            // The built-in palette holds 6-bit DAC levels, while a PNG colour table holds 8-bit
            // values.
            colours.push_back({platform::pc::dac_to_8bit(rgb[0]), platform::pc::dac_to_8bit(rgb[1]),
                               platform::pc::dac_to_8bit(rgb[2])});
        }
        colours[0x80] = {255, 255, 255};  // the letters, apart from the paper
        pixels.assign(builtin::picture.begin(), builtin::picture.end());
    }
    // The length of one packed row, rounded up to whole bytes: 320 for a palette picture of the
    // default size, 960 for RGB and 1280 with alpha.
    std::size_t row_bytes() const {
        const int channels = colour_type == PNG_COLOR_TYPE_RGB         ? 3
                             : colour_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                                                                       : 1;
        return (std::size_t(width) * std::size_t(channels * bit_depth) + 7) / 8;
    }
};

// libpng calls this with each piece of the file it has ready. The pointer it hands back is the
// vector given to png_set_write_fn.
void append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Writes the file with libpng. It takes its own copy because the pixels are resized below. A
// failure is reported to the test and gives an empty result.
Bytes encoded(PngFile file) {
    // Fits the pixels to the size in the header, so that no row pointer reaches past the end: a
    // larger picture gets zeros after the built-in one, a shorter one loses its last rows. The
    // pixels must not be resized again after this, or the pointers taken next would dangle.
    file.pixels.resize(file.row_bytes() * std::size_t(file.height));
    std::vector<png_bytep> rows;
    for (int y = 0; y < file.height; ++y)
        rows.push_back(file.pixels.data() + file.row_bytes() * std::size_t(y));
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so this must be set before the calls that can
    // fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test's file";
        return {};
    }
    png_set_write_fn(png, &out, append, nullptr);
    png_set_check_for_invalid_index(png, 0);  // a paint program may write indices past the table
    if (file.filters) png_set_filter(png, PNG_FILTER_TYPE_BASE, file.filters);
    png_set_IHDR(png, info, png_uint_32(file.width), png_uint_32(file.height), file.bit_depth,
                 file.colour_type, file.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (file.colour_type == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, file.colours.data(), int(file.colours.size()));
    png_byte alpha[1] = {0};
    // A single entry makes colour 0 fully transparent. The reader is expected to pay no attention
    // to it, nor to the gamma.
    if (file.transparency) png_set_tRNS(png, info, alpha, 1, nullptr);
    if (file.gamma) png_set_gAMA(png, info, 0.45455);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Every fault as the advert maker prints it, a line each, up to 4 and then
// how many more.
std::string lines_of(const assets::Faults& faults) {
    std::string lines;
    for (int i = 0; i < faults.kept(); ++i) {
        char text[256];
        assets::format_diagnostic("picture.png", faults[i], text, sizeof text);
        if (i > 0) lines += '\n';
        lines += text;
    }
    // With six faults and room for four, the last line reads "and 2 more".
    if (faults.count() > faults.kept())
        lines.append("\nand ").append(std::to_string(faults.count() - faults.kept())).append(" more");
    return lines;
}

// "accepted", or the faults as the advert maker prints them.
std::string read(const Bytes& bytes, png::PictureTables* tables = nullptr) {
    // Stands in when the caller only wants the verdict and passes no tables.
    png::PictureTables local;
    assets::Diagnostic kept[4];
    assets::Faults faults(kept, 4);
    if (png::read_picture_png(bytes.data(), bytes.size(), tables ? *tables : local, faults))
        return "accepted";
    return lines_of(faults);
}

// The zlib stream inflated as the browser does it: all of it, or nothing
// when it is damaged.
bool inflate_stream(const Bytes& stream, Bytes& out) {
    // Far more than the 32188 bytes that an interlaced picture needs. A stream that inflates to
    // more than this 1 MB makes uncompress fail and counts as damaged.
    out.assign(1 << 20, 0);
    // Goes in as the room available and comes back as the length written.
    uLongf size = uLongf(out.size());
    if (uncompress(out.data(), &size, stream.data(), uLong(stream.size())) != Z_OK) return false;
    out.resize(size);
    return true;
}

// The same, read by the parts the maker's web page uses around the
// browser's inflate: the chunk walk, the step after inflating, the rules.
std::string read_by_parts(const Bytes& bytes, png::PictureTables* tables = nullptr) {
    png::PictureTables local;
    png::PictureTables& out = tables ? *tables : local;
    assets::Diagnostic diagnostic;
    assets::Diagnostic kept[4];
    assets::Faults faults(kept, 4);
    png::Contents contents;
    // read_chunks gathers the compressed data here, so the buffer starts at the largest size
    // allowed and is cut to the true length afterwards.
    Bytes stream(png::max_compressed_pixel_bytes), pixels;
    // The first step that fails stops the chain, and its message is the one left in `diagnostic`.
    bool ok = png::check_file(bytes.data(), bytes.size(), diagnostic) &&
              png::read_chunks(bytes.data(), bytes.size(), contents, stream.data(), diagnostic);
    if (ok) {
        stream.resize(contents.stream_size);
        if (!inflate_stream(stream, pixels)) return "the stream does not inflate";
        // Turns the inflated rows into one index per pixel, written straight into the picture that
        // the next step renumbers.
        ok = png::unfilter(pixels.data(), pixels.size(), contents.header.interlaced, out.picture.data(),
                           diagnostic);
        // The colour rules can find several faults, so they report into `faults`; the steps before
        // them stop at one and use `diagnostic`.
        if (ok)
            return png::picture_from_indices(contents.colours, contents.colour_count, out, faults)
                       ? "accepted"
                       : lines_of(faults);
    }
    if (ok) return "accepted";
    // Reached when the file check, the chunk walk or the unfiltering refused the file.
    char text[256];
    assets::format_diagnostic("picture.png", diagnostic, text, sizeof text);
    return text;
}

// The colour a picture shows at a pixel, as 6-bit levels.
std::vector<int> colour_at(const std::uint8_t* picture, const std::uint8_t* palette, std::size_t at) {
    const std::uint8_t* rgb = palette + 3 * picture[at];
    return {rgb[0], rgb[1], rgb[2]};
}

// The same picture to the eye: every pixel of rows 0-63 the same colour,
// the strips the same ink, the rows that never reach the screen 0.
void expect_same_picture(const png::PictureTables& read, const std::uint8_t* picture,
                         const std::uint8_t* palette, int rows = assets::picture_height) {
    for (std::size_t at = 0; at < std::size_t(rows * assets::picture_width); ++at) {
        const int y = int(at / assets::picture_width), x = int(at % assets::picture_width);
        // The two font strips, six rows each: 78 to 83 and 86 to 91. Here the index itself must
        // match, not just its colour.
        const bool strip = (y >= 78 && y < 84) || (y >= 86 && y < 92);
        // Three kinds of row: the shown ones are compared by colour, the strips by index, and all
        // others must have been cleared to 0.
        if (y < assets::shown_picture_rows)
            ASSERT_EQ(colour_at(read.picture.data(), read.palette.data(), at),
                      colour_at(picture, palette, at))
                << "first differs at x " << x << ", y " << y;
        else
            ASSERT_EQ(int(read.picture[at]), strip ? int(picture[at]) : 0)
                << "first differs at x " << x << ", y " << y;
    }
    // Only 32 colours are kept for the picture, so entries 32 to 255 must be black.
    for (int c = 3 * 32; c < 768; ++c)
        ASSERT_EQ(read.palette[std::size_t(c)], 0) << "component " << c % 3 << " of entry " << c / 3;
}

TEST(PicturePng, ReadsTheCapturedPictureBackAsTheSamePicture) {
    png::PictureTables tables;
    ASSERT_EQ(read(captured_picture_png(), &tables), "accepted");
    expect_same_picture(tables, builtin::picture.data(), builtin::palette.data());
}

// Numbering by first appearance has to be stable: a picture already numbered that way, written as
// a PNG and read again, must come back with the same indices and the same palette.
TEST(PicturePng, NumbersTheColoursAsTheyFirstAppearSoThatItsOwnPngGivesTheSameBytes) {
    png::PictureTables numbered;
    std::copy(builtin::picture.begin(), builtin::picture.end(), numbered.picture.begin());
    std::copy(builtin::palette.begin(), builtin::palette.end(), numbered.palette.begin());
    png::number_by_appearance(numbered);
    // Only the shown rows are checked here.
    expect_same_picture(numbered, builtin::picture.data(), builtin::palette.data(),
                        assets::shown_picture_rows);
    // The first pixel is the first to appear, so its colour gets number 0.
    EXPECT_EQ(numbered.picture[0], 0);
    const assets::Tables tables{2, numbered.picture.data(), numbered.palette.data(), assets::red_window.bytes,
                                builtin::tables.scroll_text};
    png::PictureTables read_back;
    ASSERT_EQ(read(png::template_of(tables)[0].bytes, &read_back), "accepted");
    for (std::size_t at = 0; at < std::size_t(assets::shown_picture_rows * assets::picture_width); ++at)
        ASSERT_EQ(int(read_back.picture[at]), int(numbered.picture[at]))
            << "first differs at x " << at % 320 << ", y " << at / 320;
    // Equal indices alone would not prove the colours, so the palette must match too.
    EXPECT_TRUE(std::equal(read_back.palette.begin(), read_back.palette.end(), numbered.palette.begin()));
}

// The first pixel of an index in the built-in picture.
std::string first_pixel_of(int index) {
    // Goes row by row from the top left, the order in which the reader names the first pixel at
    // fault.
    for (std::size_t i = 0; i < builtin::picture.size(); ++i)
        if (builtin::picture[i] == index)
            return "pixel (" + std::to_string(i % 320) + ", " + std::to_string(i / 320) + ")";
    return "nowhere";
}

// The built-in picture as a file of another kind, pixel by pixel its colours.
void as_rgb(PngFile& f, bool alpha) {
    Bytes pixels;
    for (const std::uint8_t index : builtin::picture) {
        // Takes the colour from the file's own table, not from the built-in palette, so the white
        // letters set in the constructor carry over.
        const png_color& c = f.colours[index];
        pixels.insert(pixels.end(), {c.red, c.green, c.blue});
        // Fully opaque, so the alpha channel adds nothing but its bytes.
        if (alpha) pixels.push_back(255);
    }
    f.colour_type = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    f.pixels = pixels;
}

// A change to the default file and what the reader must say about it. The changes are lambdas that
// capture nothing, so they fit a plain function pointer.
struct PngCase {
    const char* name;
    void (*change)(PngFile&);
    std::string expected;
    bool indexed = true;  // a file the maker page's parts read too
};

void PrintTo(const PngCase& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "expected", c.expected);
}

// Both readers run through this table: the one built on libpng takes every case, the web page's
// parts only those marked as indexed. The expected text is the same for both.
const PngCase png_cases[] = {
    {"interlaced rows", [](PngFile& f) { f.interlaced = true; }, "accepted"},
    {"transparency and gamma", [](PngFile& f) { f.transparency = f.gamma = true; }, "accepted"},
    {"twice the size",
     [](PngFile& f) {
         // Only the size changes here; encoded() supplies the rows that are missing.
         f.width = 640;
         f.height = 200;
     },
     "picture.png: the picture must be 320 x 100 pixels, not 640 x 200"},
    {"one row short", [](PngFile& f) { f.height = 99; },
     "picture.png: the picture must be 320 x 100 pixels, not 320 x 99"},
    {"RGB, as a paint program may save it", [](PngFile& f) { as_rgb(f, false); }, "accepted", false},
    {"RGB with alpha", [](PngFile& f) { as_rgb(f, true); }, "accepted", false},
    // A paint program's own order: the table reversed, each pixel's index
    // with it. The colours are where they were, so nothing changes.
    {"the colour table in another order",
     [](PngFile& f) {
         std::reverse(f.colours.begin(), f.colours.end());
         // Follows the reversed table: index 5 becomes 250, where its colour now stands.
         for (std::uint8_t& index : f.pixels) index = std::uint8_t(255 - index);
     },
     "accepted"},
    {"a colour between two DAC levels",
     [](PngFile& f) {
         // Green 20 is a level the DAC has, so the message names only red and blue, each with its
         // two neighbouring levels.
         f.colours[5] = {100, 20, 30};
     },
     "picture.png: " + first_pixel_of(5) +
         ": colour (100, 20, 30) is not one the DAC shows: red 100 lies between 97 and 101; blue 30 lies "
         "between "
         "28 and 32"},
    {"a colour between two DAC levels in an entry no pixel uses",
     [](PngFile& f) {
         // The same colour that is refused in entry 5. It passes here because only the colours of
         // pixels in the picture are checked.
         f.colours[40] = {100, 20, 30};
     },
     "accepted"},
    {"a colour table of only the colours the picture uses", [](PngFile& f) { f.colours.resize(129); },
     "accepted"},
    {"a colour brighter than the built-in advert's", [](PngFile& f) { f.colours[8].red = 255; }, "accepted"},
    {"index 0 in the logo", [](PngFile& f) { f.pixels[320 * 30 + 200] = 0; }, "accepted"},
    {"an index above 31 of a colour the logo has", [](PngFile& f) { f.pixels[320 * 30 + 200] = 40; },
     "accepted"},
    {"33 colours in rows 0-63",
     [](PngFile& f) {
         // Puts 12 new colours at the start of row 63, the last row shown. The first 11 bring the
         // total to 32, so the one at x 11 is refused. Its green is level 11, or 45 in 8 bits.
         for (int k = 0; k < 12; ++k) {
             f.colours[std::size_t(200 + k)] = {255, platform::pc::dac_to_8bit(std::uint8_t(k)), 0};
             f.pixels[std::size_t(320 * 63 + k)] = std::uint8_t(200 + k);
         }
     },
     "picture.png: pixel (11, 63): colour (255, 45, 0) is one more than the 32 that rows 0-63 hold (--logo "
     "reduces a "
     "picture to them)"},
    {"the letters' colour merged with the paper's", [](PngFile& f) { f.colours[0x80] = f.colours[0]; },
     "picture.png: pixel (0, 78): the font strips hold one colour, (0, 0, 0): the letters' and the paper's "
     "are the "
     "same, so an editor may have merged them"},
    {"ink beyond the colour table, which is black", [](PngFile& f) { f.colours.resize(22); },
     "picture.png: pixel (0, 78): the font strips hold one colour, (0, 0, 0): the letters' and the paper's "
     "are the "
     "same, so an editor may have merged them"},
    {"a third and a fourth colour in the font strips",
     [](PngFile& f) {
         // One stray colour in each strip, at rows 80 and 90. Both are reported, so the check does
         // not stop at the first.
         f.pixels[320 * 80 + 3] = 1;
         f.pixels[320 * 90 + 300] = 129;
         f.colours[129] = {0, 255, 0};
     },
     "picture.png: pixel (3, 80): colour (97, 53, 36) is a third in the font strips, which hold two: the "
     "letters' "
     "and the paper's\n"
     "picture.png: pixel (300, 90): colour (0, 255, 0) is a third in the font strips, which hold two: the "
     "letters' "
     "and the paper's"},
    {"any index in the rows that never reach the screen",
     [](PngFile& f) {
         // Rows 64 and 99 are neither shown nor in a strip. The index wraps after 255, so the 320
         // pixels use every possible value.
         for (int x = 0; x < 320; ++x)
             f.pixels[std::size_t(320 * 64 + x)] = f.pixels[std::size_t(320 * 99 + x)] = std::uint8_t(x);
     },
     "accepted"},
};

class PngFileCase : public testing::TestWithParam<PngCase> {};

TEST_P(PngFileCase, IsReadOrRefusedWithItsRule) {
    PngFile file;
    GetParam().change(file);
    png::PictureTables tables;
    // Checks the verdict first: after a refusal there is no picture to compare.
    ASSERT_EQ(read(encoded(file), &tables), GetParam().expected);
    if (GetParam().expected == "accepted") {
        // Whatever the file's kind and order, the colours where they were.
        auto level = [](int value) {
            // Finds the DAC level for an 8-bit value by trying each in turn. A value that is no
            // level ends at 63, which does no harm in an accepted file because no pixel uses such
            // a colour.
            int l = 0;
            while (l < 63 && platform::pc::dac_to_8bit(std::uint8_t(l)) != value) ++l;
            return std::uint8_t(l);
        };
        // Entries past the end of a short colour table stay black, as the reader takes them to be.
        std::vector<std::uint8_t> palette(768, 0);
        for (std::size_t i = 0; i < file.colours.size(); ++i) {
            palette[3 * i] = level(file.colours[i].red);
            palette[3 * i + 1] = level(file.colours[i].green);
            palette[3 * i + 2] = level(file.colours[i].blue);
        }
        // An RGB file has no indices to look up here; a test of its own compares it with the
        // indexed form.
        if (file.colour_type == PNG_COLOR_TYPE_PALETTE && file.height == 100) {
            // Only the 64 shown rows: the ones below are not kept by colour.
            for (std::size_t at = 0; at < 320 * 64; ++at)
                ASSERT_EQ(colour_at(tables.picture.data(), tables.palette.data(), at),
                          colour_at(file.pixels.data(), palette.data(), at))
                    << "first differs at x " << at % 320 << ", y " << at / 320;
        }
    }
}

// The maker page reads indexed pictures only.
class IndexedPngFileCase : public testing::TestWithParam<PngCase> {};

TEST_P(IndexedPngFileCase, IsReadOrRefusedAlikeByTheWebPagesParts) {
    PngFile file;
    GetParam().change(file);
    // Same texts as from the libpng reader, so the page and the command line cannot drift apart
    // unnoticed.
    EXPECT_EQ(read_by_parts(encoded(file)), GetParam().expected);
}

TEST(PicturePng, ReadsAnRgbFileAsItsIndexedForm) {
    PngFile indexed, rgb;
    as_rgb(rgb, false);
    png::PictureTables from_indexed, from_rgb;
    ASSERT_EQ(read(encoded(indexed), &from_indexed), "accepted");
    ASSERT_EQ(read(encoded(rgb), &from_rgb), "accepted");
    // The bytes must be equal, not just the colours: the numbering follows the order of
    // appearance, which does not depend on how the file stored its pixels.
    EXPECT_TRUE(from_indexed.picture == from_rgb.picture);
    EXPECT_TRUE(from_indexed.palette == from_rgb.palette);
}

INSTANTIATE_TEST_SUITE_P(Files, PngFileCase, testing::ValuesIn(png_cases), testing_support::case_name);

// Picks the cases for the web page's parts, leaving out the two RGB ones.
std::vector<PngCase> indexed_png_cases() {
    std::vector<PngCase> cases;
    for (const PngCase& c : png_cases)
        if (c.indexed) cases.push_back(c);
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Files, IndexedPngFileCase, testing::ValuesIn(indexed_png_cases()),
                         testing_support::case_name);

TEST(PicturePng, RefusesWhatIsNoPngFile) {
    // An empty file is refused by the same rule as a file of another kind.
    EXPECT_EQ(read({}), "picture.png: not a PNG file");
    const std::string text = "GIF89a, not a PNG";
    EXPECT_EQ(read(Bytes(text.begin(), text.end())), "picture.png: not a PNG file");
}

TEST(PicturePng, RefusesDamagedFilesWithoutCrashing) {
    const Bytes good = captured_picture_png();
    // Eight bytes are the PNG signature alone, so the file passes for a PNG and then ends before
    // its first chunk.
    EXPECT_EQ(read(Bytes(good.begin(), good.begin() + 8)),
              "picture.png: damaged PNG file: the file ends too early");
    EXPECT_EQ(read(Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2))),
              "picture.png: damaged PNG file: the file ends too early");
    // The file ends with the compressed data's own checksum, the image data
    // chunk's CRC and the 12 bytes of the end chunk.
    Bytes data = good, crc = good;
    // Counting back from the end: 12 bytes of end chunk, 4 of CRC, then the last byte of the
    // compressed data. Byte size - 17 is therefore data and byte size - 14 lies in the CRC. Either
    // change makes the two disagree, so both give the same message.
    data[good.size() - 17] ^= 0x40;
    crc[good.size() - 14] ^= 0x40;
    EXPECT_EQ(read(data), "picture.png: damaged PNG file: IDAT: CRC error");
    EXPECT_EQ(read(crc), "picture.png: damaged PNG file: IDAT: CRC error");
    // Every cut of the file is refused or read, never a crash.
    for (std::size_t size = 0; size < good.size(); size += 97)
        read(Bytes(good.begin(), good.begin() + std::ptrdiff_t(size)));
}

// The file with one more chunk just before its end chunk (the last 12 bytes).
Bytes with_chunk_before_end(Bytes file, const char (&kind)[5], const Bytes& data) {
    Bytes chunk;
    // The length counts the data only, not the type or the CRC.
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(std::uint8_t(data.size() >> shift));
    chunk.insert(chunk.end(), kind, kind + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length, so it starts 4 bytes in.
    const std::uint32_t crc = assets::crc32(chunk.data() + 4, chunk.size() - 4);
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(std::uint8_t(crc >> shift));
    // An end chunk has no data, so it is always 4 + 4 + 4 = 12 bytes.
    file.insert(file.end() - 12, chunk.begin(), chunk.end());
    return file;
}

TEST(PicturePng, PassesOverTextAndPrivateChunksUnread) {
    // Text that would not inflate, and a chunk no program knows: neither is
    // read, so neither can cost time or refuse the picture.
    Bytes file =
        with_chunk_before_end(captured_picture_png(), "zTXt", {'n', 'o', 't', 'e', 0, 0, 0xDE, 0xAD});
    // The small first letter marks a chunk that a reader may skip when it does not know it.
    file = with_chunk_before_end(file, "prVt", Bytes(1000, 0x55));
    png::PictureTables tables;
    ASSERT_EQ(read(file, &tables), "accepted");
    expect_same_picture(tables, builtin::picture.data(), builtin::palette.data());
}

TEST(PicturePng, RefusesAChunkTypeOfOtherBytesThanLettersAsLibpngDoes) {
    // Found by fuzz/fuzz_png_parts: the page's chunk walk put the type's
    // raw bytes (a carriage return) into its line, where libpng names it
    // "PNG[0D]" and refuses the type before its CRC.
    const Bytes file = with_chunk_before_end(captured_picture_png(), "PNG\r", {});
    EXPECT_EQ(read(file), "picture.png: damaged PNG file: invalid chunk type");
    EXPECT_EQ(read_by_parts(file), "picture.png: damaged PNG file: PNG[0D]: invalid chunk type");
}

TEST(PicturePng, RefusesMoreCompressedPixelDataThanAPictureCanNeed) {
    // Found by fuzz/fuzz_picture_png's largest inputs: compressed zeros after
    // the last row kept libpng inflating for seconds before it said "too
    // much image data"; now the chunks' lengths refuse the file first.
    const Bytes file = with_chunk_before_end(captured_picture_png(), "IDAT", Bytes(40 * 1024, 0));
    // The numbers are left open because the compressed size depends on the zlib that wrote the
    // file.
    EXPECT_THAT(read(file),
                testing::MatchesRegex("picture.png: the compressed pixels take [0-9]+ bytes, more "
                                      "than a 320 x 100 picture can need \\([0-9]+ at most\\)"));
}

TEST(PicturePng, RefusesAFileOfMoreChunksThanAPictureNeeds) {
    // Found by the fuzz run's largest inputs: libpng took 165 ms to walk
    // 16 MB of empty chunks.
    Bytes file = captured_picture_png();
    // A few unknown chunks are fine, which shows that the refusal below comes from their number
    // and not from their kind.
    for (int i = 0; i < 4; ++i) file = with_chunk_before_end(file, "prVt", {});
    ASSERT_EQ(read(file), "accepted");
    // These 4096 alone reach the limit, and the picture's own chunks take the file over it.
    for (int i = 0; i < 4096; ++i) file = with_chunk_before_end(file, "prVt", {});
    EXPECT_EQ(read(file), "picture.png: the file has more than 4096 chunks, far more than a picture needs");
}

// ---- the step after inflating, against libpng's own decoding ----------

// Rows no filter predicts well: noise above, the built-in picture's flat
// runs (where Paeth's three guesses tie) below, every colour table entry.
PngFile noisy_picture() {
    PngFile file;
    std::uint32_t seed = 12345;
    // Half of 32000 pixels is 16000, so the noise fills rows 0 to 49.
    for (std::size_t i = 0; i < file.pixels.size() / 2; ++i) {
        // A plain linear generator with a fixed start, so each run tests the same picture. The
        // product is meant to wrap at 32 bits, and the top byte is used because the low bits of
        // such a generator repeat soon.
        seed = seed * 1664525u + 1013904223u;
        file.pixels[i] = std::uint8_t(seed >> 24);
    }
    return file;
}

// Given to libpng in place of its own handler, which would print the warnings into the test's
// output.
void ignore_warning(png_structp, png_const_charp) {}

// The file's palette indices as libpng decodes them, every pass in place.
Bytes libpng_indices(const Bytes& bytes) {
    struct Source {
        const Bytes* bytes;
        std::size_t at;
    } source{&bytes, 0};
    Bytes indices(assets::picture_bytes);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignore_warning);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        ADD_FAILURE() << "libpng could not read the test's file";
        return {};
    }
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t count) {
        auto* from = static_cast<Source*>(png_get_io_ptr(p));
        // Comparing what is left avoids a sum that could overflow. png_error does not return, so
        // the copy below never reads past the end.
        if (from->bytes->size() - from->at < count) png_error(p, "short");
        std::memcpy(out, from->bytes->data() + from->at, count);
        from->at += count;
    });
    png_read_info(png, info);
    // Must come before png_read_update_info. It lets png_read_image go over the rows once for each
    // pass of an interlaced file.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    std::vector<png_bytep> rows;
    for (int y = 0; y < assets::picture_height; ++y)
        rows.push_back(indices.data() + y * assets::picture_width);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return indices;
}

// The file's zlib stream, inflated.
Bytes inflated_pixels(const Bytes& file, bool* interlaced = nullptr) {
    assets::Diagnostic diagnostic;
    png::Contents contents;
    Bytes stream(png::max_compressed_pixel_bytes), pixels;
    EXPECT_TRUE(png::read_chunks(file.data(), file.size(), contents, stream.data(), diagnostic))
        << diagnostic.rule;
    stream.resize(contents.stream_size);
    EXPECT_TRUE(inflate_stream(stream, pixels));
    if (interlaced) *interlaced = contents.header.interlaced;
    return pixels;
}

// One filter setting for libpng to write with, with or without interlacing.
struct FilterCase {
    const char* name;
    int filters;
    bool interlaced;
};

void PrintTo(const FilterCase& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "filters", c.filters, "interlaced", c.interlaced);
}

// Each filter is forced by itself, so that a mistake in one cannot hide behind libpng's choice of
// another. Interlacing repeats the set because every pass has rows of its own width.
const FilterCase filter_cases[] = {
    {"unfiltered rows", PNG_FILTER_NONE, false},
    {"rows filtered by Sub", PNG_FILTER_SUB, false},
    {"rows filtered by Up", PNG_FILTER_UP, false},
    {"rows filtered by Average", PNG_FILTER_AVG, false},
    {"rows filtered by Paeth", PNG_FILTER_PAETH, false},
    {"each row's filter chosen by libpng", PNG_ALL_FILTERS, false},
    {"interlaced unfiltered rows", PNG_FILTER_NONE, true},
    {"interlaced rows filtered by Sub", PNG_FILTER_SUB, true},
    {"interlaced rows filtered by Up", PNG_FILTER_UP, true},
    {"interlaced rows filtered by Average", PNG_FILTER_AVG, true},
    {"interlaced rows filtered by Paeth", PNG_FILTER_PAETH, true},
    {"interlaced rows, each filter chosen by libpng", PNG_ALL_FILTERS, true},
};

class PngPartsFilterCase : public testing::TestWithParam<FilterCase> {};

TEST_P(PngPartsFilterCase, GiveTheIndicesLibpngDecodes) {
    PngFile file = noisy_picture();
    file.filters = GetParam().filters;
    file.interlaced = GetParam().interlaced;
    const Bytes bytes = encoded(file);
    bool interlaced = false;
    const Bytes pixels = inflated_pixels(bytes, &interlaced);
    // Proves that the file really is of the kind the case asks for, and that the chunk walk read
    // it from the header.
    ASSERT_EQ(interlaced, GetParam().interlaced);
    // Each row has one filter byte before its pixels: 100 * 321 = 32100 bytes without interlacing.
    // The seven passes have more and shorter rows, hence 32188.
    ASSERT_EQ(pixels.size(), png::pixel_data_bytes(interlaced));
    // Filled with a value other than 0, so that a pixel left unwritten stands out.
    Bytes indices(assets::picture_bytes, 0xEE);
    assets::Diagnostic diagnostic;
    ASSERT_TRUE(png::unfilter(pixels.data(), pixels.size(), interlaced, indices.data(), diagnostic))
        << diagnostic.rule;
    const Bytes expected = libpng_indices(bytes);
    for (std::size_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(int(indices[i]), int(expected[i])) << "first differs at x " << i % 320 << ", y " << i / 320;
}

INSTANTIATE_TEST_SUITE_P(Files, PngPartsFilterCase, testing::ValuesIn(filter_cases),
                         testing_support::case_name);

// A change made to the inflated rows, and the message that must follow.
struct DamagedPixelsCase {
    const char* name;
    bool interlaced;
    void (*change)(Bytes&);
    std::string expected;
};

void PrintTo(const DamagedPixelsCase& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "interlaced", c.interlaced, "expected", c.expected);
}

// Filter types run from 0 to 4, so 5, 9 and 255 are unknown. Row 99 starts at byte 99 * 321 =
// 31779. The last pass has 50 full rows, 16050 bytes, so it starts at 32188 - 16050 = 16138, where
// the file one pass short also ends.
const DamagedPixelsCase damaged_pixels_cases[] = {
    {"one byte short", false, [](Bytes& p) { p.pop_back(); },
     "damaged PNG file: the pixel data ends after 32099 of its 32100 bytes"},
    {"one pass short", true, [](Bytes& p) { p.erase(p.end() - 50 * 321, p.end()); },
     "damaged PNG file: the pixel data ends after 16138 of its 32188 bytes"},
    {"one byte too many", false, [](Bytes& p) { p.push_back(0); },
     "damaged PNG file: the pixel data runs on past its 32100 bytes"},
    {"an unknown filter on the first row", false, [](Bytes& p) { p[0] = 5; },
     "damaged PNG file: unknown filter type 5 at byte 0 of the pixel data"},
    {"an unknown filter on the last row", false, [](Bytes& p) { p[99 * 321] = 255; },
     "damaged PNG file: unknown filter type 255 at byte 31779 of the pixel data"},
    {"an unknown filter on the last pass's first row", true, [](Bytes& p) { p[p.size() - 50 * 321] = 9; },
     "damaged PNG file: unknown filter type 9 at byte 16138 of the pixel data"},
};

class PngPartsDamagedPixels : public testing::TestWithParam<DamagedPixelsCase> {};

TEST_P(PngPartsDamagedPixels, AreRefusedAsDamaged) {
    PngFile file = noisy_picture();
    file.interlaced = GetParam().interlaced;
    // The damage is done after inflating, so neither the chunk's CRC nor the zlib checksum can
    // catch it and unfilter() has to.
    Bytes pixels = inflated_pixels(encoded(file));
    GetParam().change(pixels);
    Bytes indices(assets::picture_bytes);
    assets::Diagnostic diagnostic;
    // The interlaced flag comes from the case: the expected length and the place of each filter
    // byte depend on it.
    EXPECT_FALSE(
        png::unfilter(pixels.data(), pixels.size(), GetParam().interlaced, indices.data(), diagnostic));
    EXPECT_EQ(diagnostic.rule, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Files, PngPartsDamagedPixels, testing::ValuesIn(damaged_pixels_cases),
                         testing_support::case_name);

}  // namespace
