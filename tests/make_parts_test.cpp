// The parts of phosphor-make that need no advert: its command line, the
// folder that appears whole or not at all, and FILE_ID.DIZ.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "programs/make/options.hpp"
#include "programs/make/output_folder.hpp"
#include "support/builtin_advert.hpp"
#include "support/capture_support.hpp"
#include "support/case_names.hpp"

namespace {

using capture_testing::ScratchDirectory;

// ---- The command line -------------------------------------------------------

TEST(MakeOptions, TakeEveryInputAndUppercaseTheName) {
    // The name is typed in lower case, so the check below sees that it is raised: "bbs-1" becomes
    // "BBS-1", with the digit and the hyphen kept.
    const make::Options options = make::parse_arguments(
        {"--message", "m.txt", "--picture", "p.png", "--name", "bbs-1", "--force", "--out", "x"});
    EXPECT_EQ(options.message_file, "m.txt");
    EXPECT_EQ(options.picture_file, "p.png");
    EXPECT_EQ(options.name, "BBS-1");
    EXPECT_TRUE(options.force);
    EXPECT_EQ(options.out_dir, "x");
    // The shortest line that makes an advert shows the defaults: the name PHOSPHOR, credit on, and
    // everything else unset.
    const make::Options plain = make::parse_arguments({"--out", "x"});
    EXPECT_EQ(plain.name, "PHOSPHOR");
    EXPECT_FALSE(plain.message_file || plain.picture_file || plain.force);
    EXPECT_FALSE(plain.board || plain.description || plain.diz_file || plain.zip || plain.video || plain.gif);
    EXPECT_TRUE(plain.credit);
}

TEST(MakeOptions, TakeWhatIsHandedOut) {
    // Values are taken in both forms, as the next word and after '='. The '&', '<' and '>' must
    // come back as typed, so parsing does no escaping for the page.
    const make::Options options =
        make::parse_arguments({"--board", "Kettle & Co's BBS", "--description=Tea, <cake> and files",
                               "--no-credit", "--diz", "my.diz", "--zip", "--video", "--gif", "--out", "x"});
    EXPECT_EQ(options.board, "Kettle & Co's BBS");
    EXPECT_EQ(options.description, "Tea, <cake> and files");
    EXPECT_FALSE(options.credit);
    EXPECT_EQ(options.diz_file, "my.diz");
    EXPECT_TRUE(options.zip && options.video && options.gif);
}

struct BadLine {
    std::vector<std::string> arguments;
    std::string message;
};

void PrintTo(const BadLine& c, std::ostream* out) {
    testing_support::print_case(out, "", "arguments", c.arguments, "message", c.message);
}

class MakeBadCommandLine : public testing::TestWithParam<BadLine> {};

TEST_P(MakeBadCommandLine, IsRefusedWithItsReason) {
    try {
        make::parse_arguments(GetParam().arguments);
        // FAIL records the failure and returns without throwing, so the handler below does not see
        // it. An exception of any other type leaves the test and GoogleTest reports it as a
        // failure.
        FAIL() << "accepted";
    } catch (const arguments::Fault& error) {
        // The message is a std::string, so the characters are compared and not two addresses.
        EXPECT_EQ(error.what(), GetParam().message);
    }
}

// DOS takes these names for its devices in any case and with any extension.
BadLine device(const std::string& name, const std::string& base) {
    // The name is quoted as typed, while the program at the end has the bare device name in upper
    // case: "con.com" is quoted as 'con.com' and ends in CON.COM. Such a name gets this message
    // and not the one about '.', so the device check has to come before the character check.
    return {{"--out", "a", "--name", name},
            "--name '" + name +
                "' is the name of a DOS device (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, CLOCK$): "
                "DOS would open the device, not run " +
                base + ".COM"};
}

// Lines with --version or --help are here too: a fault elsewhere on the line is still refused. An
// empty value counts as a missing one, both for --out and for --board.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeBadCommandLine,
    testing::Values(
        BadLine{{}, "no output folder: give --out DIR"},
        BadLine{{"--message", "m.txt"}, "no output folder: give --out DIR"},
        BadLine{{"--out"}, "--out needs a value"}, BadLine{{"--out", ""}, "--out needs a value"},
        BadLine{{"--out", "a", "--out", "b"}, "--out given twice"},
        BadLine{{"--out", "a", "--scale", "2"}, "unknown option '--scale'"},
        BadLine{{"--out", "a", "extra"}, "unexpected argument 'extra'"},
        BadLine{{"--version", "--bogus"}, "unknown option '--bogus'"},
        BadLine{{"--help", "--out"}, "--out needs a value"},
        BadLine{{"--out", "a", "--board", ""}, "--board needs a value"},
        BadLine{{"--out", "a", "--board", "a", "--board", "b"}, "--board given twice"},
        BadLine{{"--out", "a", "--description", "line one\nline two"},
                "--description 'line one\\x0Aline two': a control character cannot be in the page's text"},
        BadLine{{"--out", "a", "--zip=yes"}, "--zip takes no value"},
        BadLine{{"--out", "a", "--no-credit=1"}, "--no-credit takes no value"},
        BadLine{{"--out", "a", "--diz"}, "--diz needs a value"},
        BadLine{{"--out", "a", "--name", "TOOLONGNAME"},
                "--name 'TOOLONGNAME' has 11 characters; a DOS name has 1 to 8"},
        BadLine{{"--out", "a", "--name", "a.b"},
                "--name 'a.b': '.' cannot be in a DOS name (letters, digits and !#$%&'()-@^_`{}~ can)"},
        BadLine{{"--out", "a", "--name", "a b"},
                "--name 'a b': ' ' cannot be in a DOS name (letters, digits and !#$%&'()-@^_`{}~ can)"},
        // A control byte is written out, so that the line stays one line.
        BadLine{{"--out", "a", "--name", "\x7f"},
                "--name '\\x7F': '\\x7F' cannot be in a DOS name (letters, digits and !#$%&'()-@^_`{}~ can)"},
        device("CON", "CON"), device("con", "CON"), device("Aux", "AUX"), device("PRN", "PRN"),
        device("nul", "NUL"), device("COM1", "COM1"), device("com9", "COM9"), device("LPT1", "LPT1"),
        device("lpt9", "LPT9"), device("CLOCK$", "CLOCK$"), device("clock$", "CLOCK$"),
        device("con.com", "CON"), device("NUL.TXT", "NUL")),
    [](const testing::TestParamInfo<BadLine>& info) {
        // The index keeps the test names unique. "--out" without a value and "--out" with an empty
        // one differ here by a single space, which may not be enough to tell them apart in a name.
        std::string words;
        for (const std::string& argument : info.param.arguments) words += argument + " ";
        return std::to_string(info.index) + "_" + testing_support::identifier(words);
    });

TEST(MakeOptions, TakeNamesThatOnlyLookLikeDevices) {
    // Only the digits 1 to 9 make a port's name, so COM0 and COM10 are ordinary names, and a
    // longer word that starts like a device is one as well. All are in upper case already, so the
    // name must come back unchanged.
    for (const char* name : {"COM0", "COM10", "LPT", "CONSOLE", "NULL", "AUX1", "CLOCK"})
        EXPECT_EQ(make::parse_arguments({"--out", "x", "--name", name}).name, name);
}

TEST(MakeOptions, GiveHelpOrVersionOnlyForACommandLineTheyTake) {
    // No --out is needed when only the version or help is asked for. In the last line, --force
    // after --version does not turn the action back into making an advert.
    EXPECT_EQ(make::parse_arguments({"--version"}).action, make::Action::version);
    EXPECT_EQ(make::parse_arguments({"--help", "--version"}).action, make::Action::help);
    EXPECT_EQ(make::parse_arguments({"--out", "x", "--version", "--force"}).action, make::Action::version);
}

// ---- The output folder ------------------------------------------------------

std::vector<std::string> sorted_entries(const ScratchDirectory& scratch) {
    std::vector<std::string> names = scratch.entries();
    // A directory lists its entries in no fixed order, so they are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_text(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so a missing file fails the
    // comparisons here, each of which expects some text.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Paths are relative to the output folder, and "web" is made before the file inside it. The sizes
// are those of the text alone, 3 and 4, without the closing NUL.
void fill(make::OutputFolder& folder) {
    folder.write("A.COM", "com", 3);
    folder.make_folder("web");
    folder.write("web/index.html", "page", 4);
}

TEST(MakeOutputFolder, AppearsWholeOnCommitAndLeavesNothingElse) {
    ScratchDirectory scratch;
    {
        // The inner block ends the folder's life before the scratch directory is listed, so
        // anything its destructor leaves behind would be seen.
        make::OutputFolder folder(scratch / "out");
        fill(folder);
        EXPECT_FALSE(std::filesystem::exists(scratch / "out")) << "visible before the commit";
        folder.commit(false);
    }
    EXPECT_EQ(sorted_entries(scratch), std::vector<std::string>{"out"});
    EXPECT_EQ(read_text(scratch / "out/A.COM"), "com");
    EXPECT_EQ(read_text(scratch / "out/web/index.html"), "page");
}

TEST(MakeOutputFolder, WithoutACommitLeavesNothing) {
    ScratchDirectory scratch;
    {
        make::OutputFolder folder(scratch / "out");
        // The block ends here without a commit, so clearing away the files is left to the
        // destructor.
        fill(folder);
    }
    EXPECT_TRUE(scratch.entries().empty());
}

TEST(MakeOutputFolder, ReplacesOnlyAFolderItMadeAndOnlyWhenToldTo) {
    ScratchDirectory scratch;
    {
        make::OutputFolder folder(scratch / "out");
        fill(folder);
        // fill does not write B.COM, so this file tells the old folder from a new one. It is
        // written last and therefore stands last in the mark file, which follows the order of
        // writing and not the alphabet.
        folder.write("B.COM", "old", 3);
        folder.commit(false);
    }
    // Each file with its CRC-32 and size, as a zip lists them.
    EXPECT_EQ(read_text(scratch / "out/.phosphor-make"),
              std::string(make::mark_heading) + "\n" + "64B6C6E6 3 A.COM\nweb/\n" +
                  "140AB620 4 web/index.html\n" + "3F5DD4E5 3 B.COM\n");
    {
        make::OutputFolder folder(scratch / "out");
        fill(folder);
        // Without leave to replace, commit throws although the folder is one it made. The old
        // B.COM must still be there afterwards.
        EXPECT_THROW(folder.commit(false), arguments::Fault);
    }
    EXPECT_EQ(read_text(scratch / "out/B.COM"), "old");
    {
        make::OutputFolder folder(scratch / "out");
        fill(folder);
        // The new folder takes the old one's place and is not merged into it, so B.COM has to be
        // gone.
        folder.commit(true);
    }
    EXPECT_EQ(sorted_entries(scratch), std::vector<std::string>{"out"});
    EXPECT_FALSE(std::filesystem::exists(scratch / "out/B.COM"));
    EXPECT_EQ(read_text(scratch / "out/web/index.html"), "page");
}

TEST(MakeOutputFolder, NeverReplacesAFolderItDidNotMakeNorAFile) {
    // The two things that may stand in the way: a folder without the tool's mark, and a plain file
    // with the folder's name.
    for (const bool folder : {true, false}) {
        ScratchDirectory scratch;
        const std::string kept = folder ? scratch / "out/old.txt" : scratch / "out";
        if (folder) std::filesystem::create_directory(scratch / "out");
        // The stream is a temporary, closed at the end of this statement, so "old" is on the disk
        // before the commit is tried.
        std::ofstream(kept) << "old";
        {
            make::OutputFolder made(scratch / "out");
            fill(made);
            // Even with leave to replace, the commit is refused; leave covers only folders that
            // carry the mark.
            EXPECT_THROW(made.commit(true), arguments::Fault) << kept;
        }
        EXPECT_EQ(sorted_entries(scratch), std::vector<std::string>{"out"});
        EXPECT_EQ(read_text(kept), "old");
    }
}

// A child process half-way through a folder is ended by each signal.
class MakeOutputFolderSignal : public testing::TestWithParam<int> {};

TEST_P(MakeOutputFolderSignal, RemovesTheHalfMadeFolderAndEndsBySignal) {
    ScratchDirectory scratch;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must never get back into GoogleTest, or it would run the remaining tests a second
    // time. So everything thrown is caught, and _exit ends it without the parent's exit handlers
    // or the scratch directory's destructor.
    if (child == 0) {
        try {
            make::OutputFolder folder(scratch / "out");
            fill(folder);
            ::kill(::getpid(), GetParam());
        } catch (...) {
        }
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child has to die of the signal itself. If the signal did not end it, the folder's
    // destructor would still clear the files, but the child would exit with 3 and fail here.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam());
    // The child's own copy of scratch is never destroyed, so an empty directory means that the
    // signal's handling removed the half-made folder.
    EXPECT_TRUE(scratch.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, MakeOutputFolderSignal, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                             // Whatever is not SIGINT is called SIGTERM, so a third signal in the
                             // list needs a name of its own here, or two tests would share one.
                             return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

}  // namespace
