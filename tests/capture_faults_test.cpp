// phosphor-capture when the file system refuses or fails: the exit status,
// the message, and exactly what is left behind. A run leaves all of its
// outputs or none. Cases hold as root too: /proc, /sys and /dev/full refuse
// whoever asks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "programs/capture/writers.hpp"
#include "support/capture_support.hpp"
#include "support/case_names.hpp"

namespace {

using capture_testing::run_tool;
using capture_testing::ScratchDirectory;

// The case using this name must succeed, so a run that needed a longer name beside it, say with a
// suffix for a temporary file, would fail there.
const std::string long_name = std::string(251, 'n') + ".raw";  // 255 bytes, the most a name may have

// One run of the tool and all it may leave behind. The list in left is compared whole and in
// order, folders included, so an empty one means that not even a folder made by the run may
// remain.
struct FaultCase {
    std::string name;
    std::vector<std::string> arguments;  // "@" starts a path in the scratch directory
    int code;
    // Matched as a part of the output, since paths in the scratch directory differ from run to
    // run.
    std::string message;            // what standard error must hold; empty when it must be empty
    std::vector<std::string> left;  // the scratch directory afterwards
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "arguments", c.arguments, "code", c.code, "message", c.message);
}

class CaptureFault : public testing::TestWithParam<FaultCase> {};

// Each case gets its own scratch directory, so what is found there afterwards can only come from
// its one run.
TEST_P(CaptureFault, EndsWithItsExitStatusAndLeavesOnlyWhatIsListed) {
    const FaultCase& fault = GetParam();
    for (const std::string& argument : fault.arguments) {
        // The word struct is needed here, since stat also names the function called below. The
        // check comes before the run because the cases that write to /dev/full rely on its "no
        // space left" error, and without the device they would prove nothing.
        struct stat status {};
        if (argument == "/dev/full" && ::stat("/dev/full", &status) != 0) GTEST_SKIP() << "no /dev/full here";
    }
    ScratchDirectory scratch;
    std::vector<std::string> arguments = {"--quiet"};
    for (const std::string& argument : fault.arguments) {
        // A bare "@" leaves an empty rest and so stands for the scratch directory itself, which is
        // how folder_given_as_a_file names a folder where a file is due. Other arguments,
        // /dev/full among them, pass unchanged.
        arguments.push_back(!argument.empty() && argument[0] == '@' ? scratch / argument.substr(1)
                                                                    : argument);
    }
    const capture_testing::ToolRun run = run_tool(arguments);
    EXPECT_EQ(run.code, fault.code) << run.err;
    if (fault.message.empty()) {
        // A case without a message is one that succeeds, and under --quiet it must print nothing
        // at all.
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.err.find(fault.message), std::string::npos) << run.err;
        // A refusal of the file system is no misuse: no usage line.
        EXPECT_EQ(run.err.find("usage:"), std::string::npos) << run.err;
    }
    // Checked for failures and successes alike: after a failure it shows that finished outputs
    // were taken back, after a success that no extra file stayed beside them.
    EXPECT_EQ(scratch.tree(), fault.left);
}

// Most cases pair an output that could succeed with one that must fail, so that leaving nothing
// proves the first was undone or held back. The /sys case stops its message at the colon, leaving
// the system's reason open. In the case of names outside the range, frames 2-3 leave
// frame_00001.png unused, so the dump may take that name inside the PNG folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureFault,
    testing::Values(
        // The dump is complete long before the GIF fails; neither is kept.
        FaultCase{"dump_kept_back_when_a_short_gif_fails",
                  {"--frames", "1-20", "--dump", "@ok.dump", "--gif", "/dev/full"},
                  1,
                  "cannot write /dev/full: No space left on device",
                  {}},
        FaultCase{"dump_kept_back_when_a_long_gif_fails",
                  {"--frames", "1-400", "--dump", "@ok.dump", "--gif", "/dev/full"},
                  1,
                  "cannot write /dev/full: No space left on device",
                  {}},
        FaultCase{"pngs_and_their_new_folder_removed",
                  {"--frames", "1-3", "--png", "@png", "--dump", "/dev/full"},
                  1,
                  "cannot write /dev/full",
                  {}},
        FaultCase{"assets_removed_when_a_frame_output_fails",
                  {"--frames", "1-2", "--assets", "@assets", "--dump", "/dev/full"},
                  1,
                  "cannot write /dev/full",
                  {}},
        FaultCase{"folder_that_cannot_be_made",
                  {"--dump", "@ok.dump", "--png", "/proc/phosphor"},
                  1,
                  "cannot create directory /proc/phosphor: No such file or directory",
                  {}},
        FaultCase{"assets_folder_that_cannot_be_made",
                  {"--assets", "/proc/phosphor/assets"},
                  1,
                  "cannot create directory /proc/phosphor/assets: No such file or directory",
                  {}},
        FaultCase{"file_the_system_refuses",
                  {"--frames", "1", "--png", "@png", "--gif", "/sys/phosphor.gif"},
                  1,
                  "cannot write /sys/phosphor.gif: ",
                  {}},
        FaultCase{"file_in_a_missing_folder",
                  {"--dump", "@missing/frames.raw"},
                  1,
                  "missing/frames.raw: No such file or directory",
                  {}},
        FaultCase{"gif_in_a_missing_folder",
                  {"--dump", "@d.raw", "--gif", "@missing/a.gif"},
                  1,
                  "missing/a.gif: No such file or directory",
                  {}},
        FaultCase{"png_folder_in_a_missing_folder",
                  {"--dump", "@d.raw", "--png", "@missing/frames"},
                  1,
                  "missing/frames: No such file or directory",
                  {}},
        FaultCase{"assets_in_a_missing_folder",
                  {"--dump", "@d.raw", "--assets", "@missing/assets"},
                  1,
                  "missing/assets: No such file or directory",
                  {}},
        FaultCase{"folder_given_as_a_file", {"--gif", "@"}, 1, "Is a directory", {}},
        FaultCase{"name_of_255_bytes", {"--frames", "1", "--dump", "@" + long_name}, 0, "", {long_name}},
        FaultCase{"frame_names_outside_the_range_are_free",
                  {"--frames", "2-3", "--png", "@d", "--dump", "@d/frame_00001.png"},
                  0,
                  "",
                  {"d", "d/frame_00001.png", "d/frame_00002.png", "d/frame_00003.png"}},
        FaultCase{"two_outputs_in_one_folder",
                  {"--frames", "1", "--png", "@d", "--assets", "@d"},
                  0,
                  "",
                  {"d", "d/font.png", "d/frame_00001.png", "d/logo.png", "d/message.txt", "d/palette.raw",
                   "d/picture.png", "d/picture.raw", "d/scroll_text.raw"}}),
    testing_support::case_name);

// A link is written through, even one to a file not there yet, and is the
// same output as the file it names.
TEST(CaptureLinks, AreWrittenThroughEvenWhenDangling) {
    ScratchDirectory scratch;
    // The target is relative, so it is looked up in the link's own folder, and frames.raw does not
    // exist yet.
    std::filesystem::create_symlink("frames.raw", scratch / "link.raw");
    const capture_testing::ToolRun run =
        run_tool({"--quiet", "--frames", "1", "--dump", scratch / "link.raw"});
    EXPECT_EQ(run.code, 0) << run.err;
    // is_symlink looks at the link itself, while file_size would follow it. Moving a finished file
    // over link.raw would put a plain file in its place and fail here.
    EXPECT_TRUE(std::filesystem::is_symlink(scratch / "link.raw")) << "the link was replaced";
    // The size of a dump of one frame, found under the target's name, so the run created the
    // missing file.
    EXPECT_EQ(std::filesystem::file_size(scratch / "frames.raw"), 64768u);
    EXPECT_EQ(scratch.tree(), (std::vector<std::string>{"frames.raw", "link.raw"}));
}

// The paths differ as text and no file exists yet to compare, so the clash shows only once the
// links are followed: link2.raw leads to link.raw, and that to frames.raw.
TEST(CaptureLinks, ThatNameTheSameMissingFileAreOneOutput) {
    ScratchDirectory scratch;
    std::filesystem::create_symlink("frames.raw", scratch / "link.raw");
    std::filesystem::create_symlink("link.raw", scratch / "link2.raw");
    // The second round relies on the first having written nothing; otherwise frames.raw would no
    // longer be missing.
    for (const char* other : {"frames.raw", "link2.raw"}) {
        const capture_testing::ToolRun run =
            run_tool({"--quiet", "--frames", "1", "--dump", scratch / "link.raw", "--gif", scratch / other});
        // Status 2 marks a misuse of the arguments, unlike the 1 of a file system failure.
        EXPECT_EQ(run.code, 2) << other;
        // Only the first line is compared, so more text may follow it. The message must name the
        // file at the end of the links, not the path given.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
                  "phosphor-capture: --dump and --gif would both write " + scratch / "frames.raw")
            << other;
    }
    // Both links are still there and frames.raw was never made, so the refusal came before any
    // output was left.
    EXPECT_EQ(scratch.tree(), (std::vector<std::string>{"link.raw", "link2.raw"}));
}

// Running to frame 100,000 takes too long for a test; the names are what matter.
TEST(CapturePngNames, OfARunPastFrame99999SortInFrameOrder) {
    // The width comes from the last frame of the run, and 100,000 needs six digits.
    const int digits = capture::frame_name_digits(100'000);
    EXPECT_EQ(capture::frame_file_name(99'999, digits), "frame_099999.png");
    // With five digits, frame_100000.png would sort before frame_99999.png, as '1' comes before
    // '9'; the leading zero prevents that.
    EXPECT_LT(capture::frame_file_name(99'999, digits), capture::frame_file_name(100'000, digits));
    // Short runs keep at least five digits, though 732 needs only three.
    EXPECT_EQ(capture::frame_file_name(1, capture::frame_name_digits(732)), "frame_00001.png");
    EXPECT_EQ(capture::frame_file_name(10'000'000, capture::frame_name_digits(10'000'000)),
              "frame_10000000.png");
}

TEST(CaptureHelp, ThatCannotBeWrittenIsAFailure) {
    std::ostringstream out;
    // With badbit set, every write to the stream fails, as on a closed or full standard output.
    out.setstate(std::ios::badbit);
    std::ostringstream err;
    // The run must look at the stream after writing to notice this, and ends with the same status
    // 1 as a file that cannot be written.
    EXPECT_EQ(capture::run({"--version"}, out, err, false), 1);
    EXPECT_NE(err.str().find("cannot write standard output"), std::string::npos) << err.str();
}

}  // namespace
