/*
 * Checks how the capture tool's command line becomes options, and what a user sees when it can't.
 * The first tests call the parser directly and look at the values it returns, defaults included.
 * The others run the tool through run_tool and judge it by its exit code, standard output and
 * standard error. The mistakes form a table of cases behind one parameterised test, so a new kind
 * of mistake needs a new row, not a new test body.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "programs/capture/options.hpp"
#include "support/capture_support.hpp"
#include "support/case_names.hpp"

namespace {

using capture::parse_arguments;
using capture_testing::run_tool;
using capture_testing::ScratchDirectory;

TEST(CaptureOptions, ReadsRangesKeysAndScale) {
    // The keys go in as frames 9, 3 and 5 and must come out sorted by frame, so 9:81h ends at
    // index 2. Their codes cover three notations: hexadecimal with a trailing h or a leading 0x,
    // and plain decimal. --scale=5 joins its value with an equals sign, where --frames takes the
    // next argument.
    const capture::Options options = parse_arguments({"--frames", "999999-1000000", "--dump", "-", "--keys",
                                                      "9:81h,3:0x01,5:28", "--scale=5", "--aspect"});
    EXPECT_EQ(options.frames.first, 999999u);
    EXPECT_EQ(options.frames.last, 1000000u);
    ASSERT_EQ(options.keys.size(), 3u);
    EXPECT_EQ(options.keys[0].frame, 3u);
    EXPECT_EQ(options.keys[0].code, 0x01);
    EXPECT_EQ(options.keys[1].frame, 5u);
    EXPECT_EQ(options.keys[1].code, 28);
    EXPECT_EQ(options.keys[2].frame, 9u);
    EXPECT_EQ(options.keys[2].code, 0x81);
    EXPECT_EQ(options.image_scale(), 5);
    EXPECT_TRUE(options.aspect);
}

TEST(CaptureOptions, DefaultsToOnePassThroughTheMessage) {
    const capture::Options options = parse_arguments({"--gif", "a.gif"});
    EXPECT_EQ(options.frames.first, 1u);
    EXPECT_EQ(options.frames.last, 732u);
    EXPECT_EQ(options.image_scale(), 1);
    EXPECT_EQ(options.video_scale(), 4);
    // --lossy lowers the default video scale from 4 to 2, but an explicit --scale 4 still gives 4
    // beside it.
    EXPECT_EQ(parse_arguments({"--video", "a.mp4", "--lossy"}).video_scale(), 2);
    EXPECT_EQ(parse_arguments({"--video", "a.mp4", "--lossy", "--scale", "4"}).video_scale(), 4);
    EXPECT_FALSE(options.smallest);
    EXPECT_TRUE(parse_arguments({"--png", "d", "--smallest"}).smallest);
}

TEST(CaptureOptions, TakesASingleFrameAsARangeOfOne) {
    // 10000000 is the highest frame number accepted: a bad-input case below has 10000001 rejected.
    const recording::FrameRange range = capture::parse_frame_range("10000000");
    EXPECT_EQ(range.first, 10000000u);
    EXPECT_EQ(range.last, 10000000u);
}

struct BadInput {
    std::vector<std::string> arguments;  // "@" starts a path in the scratch directory
    std::string problem;                 // what the message must name
};

// gtest finds this by argument-dependent lookup, so it has to stay in BadInput's namespace;
// otherwise a failing case would be shown as raw bytes.
void PrintTo(const BadInput& c, std::ostream* out) {
    testing_support::print_case(out, "", "arguments", c.arguments, "problem", c.problem);
}

class CaptureBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(CaptureBadInput, ExitsWithTwoAndOneLineNamingTheProblemAndLeavesNoFile) {
    ScratchDirectory scratch;
    std::vector<std::string> arguments = GetParam().arguments;
    // Works on a copy, since GetParam() is const. "@a.gif" becomes the path of a.gif in this
    // test's scratch directory; the empty value that one case gives to --frames passes through
    // unchanged.
    for (std::string& argument : arguments) {
        if (!argument.empty() && argument[0] == '@') argument = scratch / argument.substr(1);
    }
    const capture_testing::ToolRun run = run_tool(arguments);
    EXPECT_EQ(run.code, 2);
    const std::string::size_type end_of_line = run.err.find('\n');
    // Stops here if there is no newline: end_of_line + 1 would wrap from npos to 0, and the usage
    // check below would read the first line again.
    ASSERT_NE(end_of_line, std::string::npos);
    const std::string message = run.err.substr(0, end_of_line);
    EXPECT_EQ(message.rfind("phosphor-capture: ", 0), 0u) << message;
    EXPECT_NE(message.find(GetParam().problem), std::string::npos) << message;
    EXPECT_EQ(run.err.substr(end_of_line + 1).rfind("usage: phosphor-capture", 0), 0u) << run.err;
    // front() is evaluated only when the check fails, and then there is an entry to name.
    EXPECT_TRUE(scratch.entries().empty()) << scratch.entries().front();
}

// Many rows pair one mistake with a valid --gif, so that a missing output can't be the error
// reported. The --version and --help rows show that a mistake beside them still counts. In the
// collision rows a path stands for the file it reaches, not its spelling: gone/../same.mp4 is
// same.mp4. A directory stands for the files written into it: --png with frames 99999-100000
// includes frame_100000.png, six digits where frame 1 is padded to five.
INSTANTIATE_TEST_SUITE_P(
    EachMistake, CaptureBadInput,
    testing::Values(
        BadInput{{"--gif", "@a.gif", "--fast"}, "unknown option '--fast'"},
        BadInput{{"--gif", "@a.gif", "stray"}, "unexpected argument 'stray'"},
        // Found by fuzz/fuzz_capture_options: a message quoting an argument
        // must stay one line whatever bytes the argument holds.
        BadInput{{"--gif", "@a.gif", "line\nbreak"}, "unexpected argument 'line\\x0Abreak'"},
        BadInput{{"--gif", "@a.gif", "--\x1b[2J"}, "unknown option '--\\x1B[2J'"},
        BadInput{{"--gif", "@a.gif", "--frames", "1\r-2"}, "frame '1\\x0D' is not a frame number"},
        BadInput{{"--gif", "@a.gif", "--frames"}, "--frames needs a value"},
        BadInput{{"--gif", "@a.gif", "--frames", "5-"}, "'5-' is not A-B"},
        BadInput{{"--gif", "@a.gif", "--frames", "a-b"}, "'a' is not a frame number"},
        BadInput{{"--gif", "@a.gif", "--frames", ""}, "empty frame range"},
        BadInput{{"--gif", "@a.gif", "--frames", "7-3"}, "ends before it starts"},
        BadInput{{"--gif", "@a.gif", "--frames", "0"}, "frames count from 1"},
        BadInput{{"--gif", "@a.gif", "--frames", "0-4"}, "frames count from 1"},
        BadInput{{"--gif", "@a.gif", "--frames", "9999999-10000001"}, "10000001 is past the last frame"},
        BadInput{{"--gif", "@a.gif", "--frames", "1-99999999999999999999999"}, "past the last frame"},
        BadInput{{"--gif", "@a.gif", "--scale", "0"}, "scale '0'"},
        BadInput{{"--gif", "@a.gif", "--scale", "17"}, "scale '17'"},
        BadInput{{"--gif", "@a.gif", "--scale", "two"}, "scale 'two'"},
        BadInput{{"--gif", "@a.gif", "--keys", "3"}, "key '3' is not F:CODE"},
        BadInput{{"--gif", "@a.gif", "--keys", "3:1,3:81h"}, "two keys for frame 3"},
        BadInput{{"--gif", "@a.gif", "--keys", "3:100h"}, "scan code '100h'"},
        BadInput{{"--gif", "@a.gif", "--gif", "@b.gif"}, "--gif given twice"},
        BadInput{{"--frames", "1-3"}, "no output requested"}, BadInput{{}, "no output requested"},
        BadInput{{"--version", "--bogus"}, "unknown option '--bogus'"},
        BadInput{{"--help", "--frames", "0"}, "frames count from 1"},
        BadInput{{"--png", "-"}, "only --dump can write to standard output"},
        // The container comes from the name: no other kind is written under a misleading one.
        BadInput{{"--video", "@intro.avi"}, "cannot write a .avi video; name it .mp4 (H.264) or .mkv"},
        BadInput{{"--video", "@intro.webm"}, "cannot write a .webm video"},
        BadInput{{"--video", "@intro"}, "must end in .mp4 (H.264) or .mkv"},
        BadInput{{"--video", "@.mp4"}, "must end in .mp4"},
        BadInput{{"--gif", "@a.gif", "--lossy"}, "--lossy is for --video"},
        BadInput{{"--gif", "@a.gif", "--smallest"}, "--smallest is for --png"},
        // Two outputs on one file: one of them would be lost.
        BadInput{{"--dump", "@same", "--gif", "@same"}, "--dump and --gif would both write"},
        BadInput{{"--dump", "@same.mp4", "--video", "@gone/../same.mp4"},
                 "--dump and --video would both write"},
        BadInput{{"--dump", "@d/frame_00001.png", "--png", "@d"}, "would both write"},
        BadInput{{"--gif", "@d/frame_100000.png", "--png", "@d", "--frames", "99999-100000"},
                 "would both write"},
        BadInput{{"--gif", "@a/palette.raw", "--assets", "@a"}, "--gif and --assets would both write"},
        BadInput{{"--gif", "@a", "--png", "@a"}, "--gif and --png would both write"}),
    [](const testing::TestParamInfo<BadInput>& info) {
        // Test names must be unique and made of letters, digits and underscores. The index makes
        // them unique: "frames count from 1" is the problem of three rows.
        return std::to_string(info.index) + "_" + testing_support::identifier(info.param.problem);
    });

TEST(CaptureOptions, HelpExplainsTheGifRateAndVersionGivesTheProjectVersion) {
    const capture_testing::ToolRun help = run_tool({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("35 frames a second"), std::string::npos);
    EXPECT_NE(help.out.find("under 2/100 s"), std::string::npos);
    // Keys in a user's words first, the port's byte after.
    EXPECT_NE(help.out.find("--keys 100:0x01 presses Esc at frame 100"), std::string::npos);
    const capture_testing::ToolRun version = run_tool({"--version"});
    EXPECT_EQ(version.code, 0);
    // MatchesRegex has to match the whole text, so the output must be one line with a three-part
    // number and nothing else, whatever the number is.
    EXPECT_TRUE(
        testing::Matches(testing::MatchesRegex("phosphor-capture [0-9]+\\.[0-9]+\\.[0-9]+\n"))(version.out))
        << version.out;
}

}  // namespace
