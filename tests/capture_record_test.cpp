/*
 * Checks what the capture tool records by reading it back. Many tests run the tool into a scratch
 * directory, decode the dump, PNGs or GIF it leaves, and compare them with reference frames taken
 * from a virtual PC. Others call the library directly, for recordings on two threads, scaling, PNG
 * packing, size texts and the GIF clock. The reference frames are made once and shared by the
 * CaptureRecording tests, while each scratch directory belongs to a single test. The rest covers
 * keys that end a run early, the summary line, a full disk and the exported assets.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <latch>
#include <thread>

#include "assets/crc32.hpp"
#include "assets/rules.hpp"
#include "host/image/image.hpp"
#include "host/png/picture_png.hpp"
#include "host/recording/recorder.hpp"
#include "platform/pc.hpp"
#include "programs/capture/writers.hpp"
#include "support/capture_support.hpp"
#include "support/case_names.hpp"

namespace {

using capture_testing::Frame;
using capture_testing::read_bytes;
using capture_testing::run_tool;
using capture_testing::ScratchDirectory;

constexpr int width = platform::screen_width;
constexpr int height = platform::screen_height;
// One frame in a dump: 320 x 200 pixels of a byte each, then 256 colours of three DAC levels,
// 64,768 bytes in all.
constexpr std::size_t record_bytes = platform::screen_bytes + platform::dac_bytes;

// gtest builds a new fixture object for each test, so scratch starts afresh, while reference is
// static: made before the suite's first test and freed after its last. Tests must leave the frames
// unchanged, since later ones compare against them too. frame(n) takes 1 to 9 and doesn't check
// its argument.
class CaptureRecording : public testing::Test {
   protected:
    static void SetUpTestSuite() {
        // Nine frames reach as far as these tests look: the GIF of frames 1-9 ends on frame 9. A
        // test that needs a later frame has to raise this number.
        reference = new std::vector<Frame>(capture_testing::frames_on_virtual_pc(9));
    }
    static void TearDownTestSuite() {
        delete reference;
        reference = nullptr;
    }
    // Frame n, counted from 1.
    static const Frame& frame(std::size_t n) { return (*reference)[n - 1]; }

    static std::vector<Frame>* reference;
    ScratchDirectory scratch;
};

std::vector<Frame>* CaptureRecording::reference = nullptr;

// Converts the levels one by one and keeps their order, so colour c stays at 3 * c. The result
// compares directly with a PNG's palette, and three bytes at a time with a GIF's colour table.
std::vector<std::uint8_t> expected_colours(const std::vector<std::uint8_t>& dac) {
    std::vector<std::uint8_t> colours;
    for (const std::uint8_t level : dac) colours.push_back(platform::pc::dac_to_8bit(level));
    return colours;
}

TEST_F(CaptureRecording, DumpHoldsEachFramesPixelsThenItsDac) {
    const std::string path = scratch / "frames.raw";
    // The range starts after frame 1, so a dump that wrongly began with the first frame would
    // fail. Record 0 is then frame 2, which is why the loop below subtracts 2: frame 3 starts at
    // byte 64,768.
    ASSERT_EQ(run_tool({"--frames", "2-4", "--dump", path}).code, 0);
    const std::vector<std::uint8_t> dump = read_bytes(path);
    ASSERT_EQ(dump.size(), 3 * record_bytes);
    for (std::size_t n = 2; n <= 4; ++n) {
        const std::uint8_t* record = dump.data() + (n - 2) * record_bytes;
        // first_difference gives an empty text when both blocks agree. The DAC goes through it as
        // a picture 3 wide and 256 high, one colour to a row.
        EXPECT_EQ(capture_testing::first_difference(frame(n).pixels.data(), record, width, height), "")
            << "frame " << n;
        EXPECT_EQ(
            capture_testing::first_difference(frame(n).dac.data(), record + platform::screen_bytes, 3, 256),
            "")
            << "DAC of frame " << n;
    }
    // The dump must be all that the run leaves behind, with no temporary file beside it.
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"frames.raw"});
}

TEST_F(CaptureRecording, FramesOfTheTypewriterDifferSoTheRangeIsReallyFollowed) {
    // The comparison above means nothing if every frame were the same.
    EXPECT_NE(frame(2).pixels, frame(3).pixels);
}

// Each frame's pixels and DAC as two CRC-32s.
class FrameSums final : public recording::FrameWriter {
   public:
    // Ignores the frame number: the order of the calls is the order of the sums, two to a frame. A
    // run of 300 frames leaves 600 sums to compare instead of some 19 MB of pixels and levels.
    void frame(std::uint64_t, const std::uint8_t* pixels, const std::uint8_t* dac) override {
        sums.push_back(assets::crc32(pixels, platform::screen_bytes));
        sums.push_back(assets::crc32(dac, platform::dac_bytes));
    }
    // Nothing is written to disk, so there is nothing to complete or to put in place.
    void finish() override {}
    void publish() override {}
    std::string summary() const override { return {}; }
    std::vector<std::uint32_t> sums;
};

// phosphor-make records its link preview on one thread while it records
// the GIF on another; the intro keeps its state in variables of its own, as
// a DOS program does, which two runs at once would share.
TEST(Recordings, MadeOnTwoThreadsAtOnceEachHoldTheFramesOfARunAlone) {
    const recording::FrameRange range{1, 300};
    FrameSums alone;
    // Runs to its end before either thread starts, so its sums come from a recording that nothing
    // could disturb.
    recording::record(range, {}, alone);
    FrameSums first, second;
    // Holds each thread until the other has arrived. Without it the first could be done before the
    // second began, and the test would pass without the runs overlapping.
    std::latch start(2);
    const auto run = [&](FrameSums& sums) {
        start.arrive_and_wait();
        recording::record(range, {}, sums);
    };
    // std::thread copies its arguments, and a copy can't bind to the lambda's FrameSums&, hence
    // std::ref. Both threads use locals of this test by reference, so they must be joined before
    // it returns, and before the sums are read.
    std::thread one(run, std::ref(first)), other(run, std::ref(second));
    one.join();
    other.join();
    EXPECT_EQ(first.sums, alone.sums);
    EXPECT_EQ(second.sums, alone.sums);
}

// A palette PNG read back: its size, indices and 8-bit palette.
struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> palette;
    int srgb_intent = -1;  // -1: no sRGB chunk
    // libpng's fixed point: the value times 100,000. The chromaticities use it too.
    png_fixed_point gamma = 0;
    std::vector<png_fixed_point> chromaticities;  // white, red, green, blue: x, y each
};

// Returns false for a PNG of another kind or one that libpng gives up on; the image may then be
// partly filled. libpng reports an error by longjmp, which runs no destructors, so the vectors
// that grow here belong to the caller. The caller also keeps the file and closes it.
bool read_png_file(std::FILE* file, PngImage* image, std::vector<png_bytep>* rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first and comes back with another value when a later libpng call fails.
    // It must precede those calls, and png and info are set before it and not reassigned after it,
    // so they are still valid to destroy here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    image->width = int(png_get_image_width(png, info));
    image->height = int(png_get_image_height(png, info));
    png_colorp colours = nullptr;
    int count = 0;
    // The palette may hold fewer than 256 colours; the vector grows by three bytes for each one
    // there is.
    png_get_PLTE(png, info, &colours, &count);
    for (int i = 0; i < count; ++i) {
        image->palette.insert(image->palette.end(), {colours[i].red, colours[i].green, colours[i].blue});
    }
    png_get_sRGB(png, info, &image->srgb_intent);
    png_get_gAMA_fixed(png, info, &image->gamma);
    // Sized before the pointer is taken, since a later resize could move the values away from c.
    // They stay 0 if libpng has no chromaticities to give.
    image->chromaticities.resize(8);
    png_fixed_point* c = image->chromaticities.data();
    png_get_cHRM_fixed(png, info, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]);
    image->pixels.resize(std::size_t(image->width) * std::size_t(image->height));
    // libpng wants a pointer to each row. These point into the one block of pixels, which
    // therefore can't be resized any more; with a byte per index, row y starts at y * width.
    rows->resize(std::size_t(image->height));
    for (int y = 0; y < image->height; ++y)
        (*rows)[std::size_t(y)] = image->pixels.data() + std::size_t(y) * std::size_t(image->width);
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// After a failure it still returns an image, of width 0 if the file couldn't be opened, so callers
// must assert the size before they touch the pixels. rows lives here so that it is freed normally
// even when libpng jumps out of the reader.
PngImage read_png(const std::string& path) {
    PngImage image;
    std::vector<png_bytep> rows;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        ADD_FAILURE() << "no file " << path;
        return image;
    }
    EXPECT_TRUE(read_png_file(file, &image, &rows)) << path << " is not an 8-bit palette PNG";
    std::fclose(file);
    return image;
}

TEST_F(CaptureRecording, PngsHoldEachFramesIndicesAndPaletteAndSayTheyAreSrgb) {
    ASSERT_EQ(run_tool({"--frames", "1-3", "--png", scratch / "png"}).code, 0);
    for (std::size_t n = 1; n <= 3; ++n) {
        const PngImage image = read_png(scratch / ("png/frame_0000" + std::to_string(n) + ".png"));
        ASSERT_EQ(image.width, width);
        ASSERT_EQ(image.height, height);
        EXPECT_EQ(
            capture_testing::first_difference(frame(n).pixels.data(), image.pixels.data(), width, height), "")
            << "frame " << n;
        EXPECT_EQ(image.palette, expected_colours(frame(n).dac)) << "frame " << n;
        // Said to be sRGB, and to readers that know only gamma and
        // primaries, sRGB's: gamma 1/2.2, the BT.709 primaries, D65 white.
        EXPECT_EQ(image.srgb_intent, PNG_sRGB_INTENT_PERCEPTUAL) << "frame " << n;
        // In fixed point, 1/2.2 is 45455, and the white point's x of 0.3127 below is 31270.
        EXPECT_EQ(image.gamma, 45455) << "frame " << n;
        EXPECT_EQ(image.chromaticities,
                  (std::vector<png_fixed_point>{31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000}))
            << "frame " << n;
    }
}

TEST_F(CaptureRecording, ScaledAspectPngRepeatsEachPixelInABlock) {
    // Scale 2 doubles the width, and --aspect stretches the height by a further 6/5: 200 x 2 x 6/5
    // = 480.
    ASSERT_EQ(run_tool({"--frames", "4", "--png", scratch / "png", "--scale", "2", "--aspect"}).code, 0);
    const PngImage image = read_png(scratch / "png/frame_00004.png");
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    std::vector<std::uint8_t> expected(image.pixels.size());
    // Each output pixel takes its source by integer division, and y * 200 has to come before /
    // 480, as 200 / 480 alone is 0. Source rows 0 to 4 fill 3, 2, 3, 2 and 2 lines, twelve lines
    // for five rows, while each column is simply doubled.
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x)
            expected[std::size_t(y * 640 + x)] = frame(4).pixels[std::size_t(y * 200 / 480 * 320 + x / 2)];
    }
    EXPECT_EQ(capture_testing::first_difference(expected.data(), image.pixels.data(), 640, 480), "");
}

// Every packing gives the same picture, at scale 1 (rows mostly differ,
// all go out unfiltered) and enlarged (most rows repeat and go out as Up
// but at the longest search); the longest search gives the fewest bytes.
TEST_F(CaptureRecording, EveryPngPackingHoldsTheSameIndicesAndPalette) {
    struct Packing {
        image::PngPacking packing;
        const char* name;
    };
    const Packing packings[] = {{image::PngPacking::quick, "quick"},
                                {image::PngPacking::smallest, "smallest"},
                                {image::PngPacking::runs, "runs"}};
    for (const int scale : {1, 4}) {
        const image::IndexedImage picture =
            image::scale_image(frame(4).pixels.data(), width, height, scale, true);
        std::size_t smallest = 0;
        // Starts at the largest value so that the first packing's size replaces it.
        std::size_t fewest = SIZE_MAX;
        for (const Packing& packing : packings) {
            std::vector<std::uint8_t> png = image::encode_png(picture, frame(4).dac.data(), packing.packing);
            if (packing.packing == image::PngPacking::smallest) smallest = png.size();
            fewest = std::min(fewest, png.size());
            // Opens the encoded bytes as a stream, so the file reader above serves here too. The
            // stream reads from png's own storage, so it is closed before png goes out of scope.
            std::FILE* file = fmemopen(png.data(), png.size(), "rb");
            ASSERT_NE(file, nullptr);
            PngImage read;
            std::vector<png_bytep> rows;
            EXPECT_TRUE(read_png_file(file, &read, &rows)) << packing.name << " at scale " << scale;
            std::fclose(file);
            ASSERT_EQ(read.width, picture.width) << packing.name << " at scale " << scale;
            ASSERT_EQ(read.height, picture.height) << packing.name << " at scale " << scale;
            EXPECT_EQ(capture_testing::first_difference(picture.pixels.data(), read.pixels.data(),
                                                        picture.width, picture.height),
                      "")
                << packing.name << " at scale " << scale;
            EXPECT_EQ(read.palette, expected_colours(frame(4).dac)) << packing.name << " at scale " << scale;
        }
        // fewest covers all three packings, the smallest one included, so this fails as soon as
        // another beats it; a tie passes.
        EXPECT_EQ(smallest, fewest) << "at scale " << scale;
    }
}

TEST(CaptureImage, ScalesFiveTimesWithAspectToSixteenHundredByTwelveHundred) {
    // Any pixel value would do, as the test looks at the size alone: 320 x 5 = 1600 and 200 x 5 x
    // 6/5 = 1200.
    const std::vector<std::uint8_t> pixels(platform::screen_bytes, 7);
    const image::IndexedImage image = image::scale_image(pixels.data(), width, height, 5, true);
    EXPECT_EQ(image.width, 1600);
    EXPECT_EQ(image.height, 1200);
}

struct KeyCase {
    std::string keys;
    std::string frames;
    std::size_t recorded;  // records in the dump
    std::string summary;   // the line on standard error, but for the dump's size
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    testing_support::print_case(out, "", "keys", c.keys, "frames", c.frames, "recorded", c.recorded,
                                "summary", c.summary);
}

class CaptureKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(CaptureKeys, EndTheRunAfterTheFrameWhosePollReadsEscAndTheSummarySaysSo) {
    ScratchDirectory scratch;
    const std::string path = scratch / "frames.raw";
    const capture_testing::ToolRun run =
        run_tool({"--frames", GetParam().frames, "--keys", GetParam().keys, "--dump", path});
    EXPECT_EQ(run.code, 0) << run.err;
    // Counts from the start of the range, not of the intro: with Esc at frame 3 and the range 2-6,
    // frames 2 and 3 make two records.
    EXPECT_EQ(read_bytes(path).size(), GetParam().recorded * record_bytes);
    // Compares all of standard error, so an extra line or warning would fail as well. One record
    // is "1 frame", more are "frames".
    EXPECT_EQ(run.err, "phosphor-capture: " + GetParam().summary + " written to " + path + " (" +
                           std::to_string(GetParam().recorded) +
                           (GetParam().recorded == 1 ? " frame, " : " frames, ") +
                           recording::byte_size(GetParam().recorded * record_bytes) + ")\n");
}

// The frame at which Esc is read is still recorded, so 1:0x01 gives one record. With 4:28,3:1 the
// Esc at frame 3 ends the run before the other key's turn, while with 2:0x1C,4:0x01 the first key
// doesn't end it and frame 4 is the last. In 5:1 Esc falls on the last frame asked for; nothing
// was cut short, and the summary doesn't mention it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureKeys,
    testing::Values(
        KeyCase{"1:0x01", "1-5", 1, "Esc from --keys ended the intro after frame 1; frame 1"},
        KeyCase{"3:01h", "2-6", 2, "Esc from --keys ended the intro after frame 3; frames 2-3"},
        // Esc pressed and released between two polls leaves 81h: the loop goes on.
        KeyCase{"2:0x81", "1-4", 4, "frames 1-4"},
        // Another key's code after Esc's, in any order on the command line.
        KeyCase{"4:28,3:1", "1-5", 3, "Esc from --keys ended the intro after frame 3; frames 1-3"},
        KeyCase{"2:0x1C,4:0x01", "1-6", 4, "Esc from --keys ended the intro after frame 4; frames 1-4"},
        KeyCase{"5:1", "1-5", 5, "frames 1-5"}),
    [](const testing::TestParamInfo<KeyCase>& info) {
        return "keys_" + testing_support::identifier(info.param.keys) + "_frames_" +
               testing_support::identifier(info.param.frames);
    });

TEST(CaptureSummary, NamesEveryOutputWithItsSizeOnOneLineAndQuietLeavesItOut) {
    ScratchDirectory scratch;
    const capture_testing::ToolRun run = run_tool({"--frames", "1-3", "--png", scratch / "frames", "--gif",
                                                   scratch / "intro.gif", "--assets", scratch / "data"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The expected totals are added up from the files on disk, so the summary has to agree with
    // what was really written.
    std::uint64_t png_bytes = 0;
    for (const char* name : {"frame_00001.png", "frame_00002.png", "frame_00003.png"}) {
        png_bytes += read_bytes(scratch / "frames" + "/" + name).size();
    }
    std::uint64_t asset_bytes = 0;
    for (const char* name : capture::asset_file_names)
        asset_bytes += read_bytes(scratch / "data" + "/" + name).size();
    // The outputs come in an order of the tool's own: the assets stand before the GIF, though the
    // command line names them after it. The GIF has two frames because it keeps every second one,
    // here 1 and 3.
    EXPECT_EQ(run.err, "phosphor-capture: frames 1-3 written to " + (scratch / "frames") + "/ (3 PNGs, " +
                           recording::byte_size(png_bytes) + "), " + (scratch / "data") + "/ (" +
                           std::to_string(std::size(capture::asset_file_names)) + " files, " +
                           recording::byte_size(asset_bytes) + "), " + (scratch / "intro.gif") +
                           " (2 frames, " + recording::byte_size(read_bytes(scratch / "intro.gif").size()) +
                           ")\n");

    const capture_testing::ToolRun quiet =
        run_tool({"--quiet", "--frames", "1", "--dump", scratch / "quiet.raw"});
    EXPECT_EQ(quiet.code, 0);
    EXPECT_EQ(quiet.err, "");
}

TEST(CaptureSummary, GivesSizesInThePowersOfAThousandThatPeopleRead) {
    // The unit is chosen after rounding to one decimal: 999,949 is still 999.9 kB, but 999,950
    // would round to 1000.0 kB and so becomes 1.0 MB. Below 1000 the count is exact, with a
    // singular for 1.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 bytes"},     {1, "1 byte"},         {999, "999 bytes"},
        {1000, "1.0 kB"},   {64768, "64.8 kB"},    {999949, "999.9 kB"},
        {999950, "1.0 MB"}, {20113724, "20.1 MB"}, {4'500'000'000, "4.5 GB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(recording::byte_size(bytes), text) << bytes;
}

TEST(CaptureKeysBeforeTheRange, FailWithNothingRecordedAndNoFile) {
    ScratchDirectory scratch;
    const capture_testing::ToolRun run =
        run_tool({"--frames", "5-6", "--keys", "2:1", "--dump", scratch / "frames.raw"});
    // The command line is well formed, so the code is 1 and not the 2 of a bad argument. Esc ends
    // the intro after frame 2, and frames 5 and 6 never come.
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("after frame 2, before frame 5"), std::string::npos) << run.err;
    EXPECT_TRUE(scratch.entries().empty());
}

// Reads a GIF back with giflib: the delays and colour tables of its images.
TEST_F(CaptureRecording, GifKeepsEverySecondFrameWithItsOwnColoursAndExactDelays) {
    const std::string path = scratch / "intro.gif";
    // Of nine frames the GIF keeps 1, 3, 5, 7 and 9, hence five images.
    ASSERT_EQ(run_tool({"--frames", "1-9", "--gif", path}).code, 0);
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    ASSERT_EQ(gif->ImageCount, 5);
    // 2/70.086 s is 2.8536 cs: the rounded ends of the frames are 3, 6, 9, 11, 14.
    const int delays[] = {3, 3, 3, 2, 3};
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock control{};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK) << "image " << i;
        EXPECT_EQ(control.DelayTime, delays[i]) << "image " << i;
        const SavedImage& image = gif->SavedImages[i];
        // A null map would mean that the image relies on the file's global colour table; each must
        // bring its own, as the palette can change from frame to frame.
        ASSERT_NE(image.ImageDesc.ColorMap, nullptr) << "image " << i;
        ASSERT_EQ(image.ImageDesc.ColorMap->ColorCount, 256);
        ASSERT_EQ(image.ImageDesc.Width, width);
        ASSERT_EQ(image.ImageDesc.Height, height);
        // Image 0 shows frame 1 and image 4 shows frame 9, the last of the reference.
        const Frame& shown = frame(std::size_t(1 + 2 * i));
        const std::vector<std::uint8_t> colours = expected_colours(shown.dac);
        for (int c = 0; c < 256; ++c) {
            const GifColorType& colour = image.ImageDesc.ColorMap->Colors[c];
            // The extra parentheses keep the preprocessor from splitting the braced lists at their
            // commas.
            ASSERT_EQ((std::vector<std::uint8_t>{colour.Red, colour.Green, colour.Blue}),
                      (std::vector<std::uint8_t>(colours.begin() + 3 * c, colours.begin() + 3 * c + 3)))
                << "image " << i << ", colour " << c;
        }
        EXPECT_EQ(capture_testing::first_difference(shown.pixels.data(), image.RasterBits, width, height), "")
            << "image " << i;
    }
    DGifCloseFile(gif, &error);
}

TEST(CaptureGifClock, KeepsTheDisplaysRateExactInTheLongRunWithDelaysOfTwoOrThree) {
    recording::GifClock clock;
    std::uint64_t total = 0;
    for (std::uint64_t written = 1; written <= 100'000; ++written) {
        // The clock carries its remainder from call to call, so the calls must follow one another
        // on the same object. Rounding each 2.8536 cs by itself would give 3 every time, 300,000
        // in all instead of 285,362.
        const std::uint16_t delay = clock.next_delay();
        ASSERT_TRUE(delay == 2 || delay == 3) << "frame " << written;
        total += delay;
    }
    // 100,000 frames of 2 x 359,200 dots at 25.175 MHz: 285,362.46 cs.
    EXPECT_EQ(total, 285'362u);
}

struct FullDiskCase {
    std::string option;
};

void PrintTo(const FullDiskCase& c, std::ostream* out) { testing_support::print_case(out, c.option); }

class CaptureWriteError : public testing::TestWithParam<FullDiskCase> {};

TEST_P(CaptureWriteError, OnAFullDiskIsReportedWithExitOne) {
    struct stat status {};
    // /dev/full is a device on which every write fails for lack of space. Where the system has
    // none, the test is skipped instead of failing.
    if (::stat("/dev/full", &status) != 0 || !S_ISCHR(status.st_mode)) GTEST_SKIP() << "no /dev/full here";
    const capture_testing::ToolRun run = run_tool({"--frames", "1-40", GetParam().option, "/dev/full"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("cannot write /dev/full"), std::string::npos) << run.err;
    // A tool that wrote to a temporary file and renamed it over the target, or removed the target
    // after the error, would destroy the device. It must still be a character device after the
    // failed run.
    ASSERT_EQ(::stat("/dev/full", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << "the device was replaced";
}

INSTANTIATE_TEST_SUITE_P(Outputs, CaptureWriteError,
                         testing::Values(FullDiskCase{"--dump"}, FullDiskCase{"--gif"}),
                         [](const testing::TestParamInfo<FullDiskCase>& info) {
                             // The option can't be the test's name as it stands, since gtest
                             // allows no hyphens there.
                             return testing_support::identifier(info.param.option);
                         });

TEST(CaptureAssets, WritesThePictureAndItsDataAsBuiltIn) {
    ScratchDirectory scratch;
    // --assets counts as an output on its own, so no frames or recording options are needed.
    ASSERT_EQ(run_tool({"--assets", scratch / "assets"}).code, 0);
    const std::vector<std::uint8_t> picture = read_bytes(scratch / "assets/picture.raw");
    ASSERT_EQ(picture.size(), 32000u);
    const std::vector<std::uint8_t> palette = read_bytes(scratch / "assets/palette.raw");
    // Three bytes for each of 256 colours, so a lookup at 3 * index below stays inside for any
    // byte of the picture.
    ASSERT_EQ(palette.size(), 768u);
    const std::vector<std::uint8_t> scroll_text = read_bytes(scratch / "assets/scroll_text.raw");
    ASSERT_EQ(scroll_text.size(), 484u);
    // message.txt is the message in the advert maker's text form.
    const std::vector<std::uint8_t> message = read_bytes(scratch / "assets/message.txt");
    std::uint8_t parsed[assets::message_field_bytes];
    assets::Diagnostic diagnostic;
    assets::Faults faults(&diagnostic, 1);
    ASSERT_TRUE(
        assets::parse_message(reinterpret_cast<const char*>(message.data()), message.size(), parsed, faults))
        << diagnostic.rule;
    // The length compared is that of scroll_text, 484 bytes, so parsed must hold at least as many.
    EXPECT_TRUE(std::equal(scroll_text.begin(), scroll_text.end(), parsed));
    // picture.png is the template's, which phosphor-make reads back as the
    // same picture.
    const std::vector<std::uint8_t> png_file = read_bytes(scratch / "assets/picture.png");
    png::PictureTables read;
    assets::Diagnostic kept[4];
    assets::Faults png_faults(kept, 4);
    ASSERT_TRUE(png::read_picture_png(png_file.data(), png_file.size(), read, png_faults)) << kept[0].rule;
    // Rows 0-63 are compared by colour and the strips, rows 78-83 and 86-91, by index. Rows 64-77
    // and 84-85 are skipped. The loop ends at 320 * 92 = 29,440, within the 32,000 bytes of the
    // picture.
    for (std::size_t at = 0; at < 320 * 92; ++at) {
        const bool strip = (at >= 320 * 78 && at < 320 * 84) || at >= 320 * 86;
        if (at >= 320 * 64 && !strip) continue;
        // Each picture goes through its own palette, so outside the strips an index may differ as
        // long as it leads to the same three levels.
        const std::uint8_t* shown = read.palette.data() + 3 * read.picture[at];
        const std::uint8_t* stored = palette.data() + 3 * picture[at];
        if (strip)
            ASSERT_EQ(read.picture[at], picture[at])
                << "first differs at x " << at % 320 << ", y " << at / 320;
        else
            ASSERT_TRUE(std::equal(shown, shown + 3, stored))
                << "first differs at x " << at % 320 << ", y " << at / 320;
    }
    // These two are checked for being there, not for what they hold.
    for (const char* name : {"logo.png", "font.png"})
        EXPECT_TRUE(std::filesystem::exists(scratch / ("assets/" + std::string(name)))) << name;
}

}  // namespace
