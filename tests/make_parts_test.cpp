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

#include "support/builtin_advert.hpp"
#include "capture_support.hpp"
#include "programs/make/options.hpp"
#include "programs/make/output_folder.hpp"

namespace {

using capture_testing::ScratchDirectory;

// ---- The command line -------------------------------------------------------

TEST(MakeOptions, TakeEveryInputAndUppercaseTheName) {
    const make::Options options = make::parse_arguments(
        {"--message", "m.txt", "--picture", "p.png", "--name", "bbs-1", "--force", "--out", "x"});
    EXPECT_EQ(options.message_file, "m.txt");
    EXPECT_EQ(options.picture_file, "p.png");
    EXPECT_EQ(options.name, "BBS-1");
    EXPECT_TRUE(options.force);
    EXPECT_EQ(options.out_dir, "x");
    const make::Options plain = make::parse_arguments({"--out", "x"});
    EXPECT_EQ(plain.name, "PHOSPHOR");
    EXPECT_FALSE(plain.message_file || plain.picture_file || plain.force);
}

struct BadLine {
    std::vector<std::string> arguments;
    const char* message;
};

class MakeBadCommandLine : public testing::TestWithParam<BadLine> {};

TEST_P(MakeBadCommandLine, IsRefusedWithItsReason) {
    try {
        make::parse_arguments(GetParam().arguments);
        FAIL() << "accepted";
    } catch (const make::UsageError& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MakeBadCommandLine,
    testing::Values(BadLine{{}, "no output folder: give --out DIR"},
                    BadLine{{"--message", "m.txt"}, "no output folder: give --out DIR"},
                    BadLine{{"--out"}, "--out needs a value"},
                    BadLine{{"--out", ""}, "--out needs a value"},
                    BadLine{{"--out", "a", "--out", "b"}, "--out given twice"},
                    BadLine{{"--out", "a", "--scale", "2"}, "unknown option --scale"},
                    BadLine{{"--out", "a", "extra"}, "unexpected argument 'extra'"},
                    BadLine{{"--out", "a", "--name", "TOOLONGNAME"},
                            "--name 'TOOLONGNAME' has 11 characters; a DOS name has 1 to 8"},
                    BadLine{{"--out", "a", "--name", "a.b"},
                            "--name 'a.b': '.' cannot be in a DOS name (letters, digits and !#$%&'()-@^_`{}~ can)"},
                    BadLine{{"--out", "a", "--name", "a b"},
                            "--name 'a b': ' ' cannot be in a DOS name (letters, digits and !#$%&'()-@^_`{}~ can)"}));

// ---- The output folder ------------------------------------------------------

std::vector<std::string> sorted_entries(const ScratchDirectory& scratch) {
    std::vector<std::string> names = scratch.entries();
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void fill(make::OutputFolder& folder) {
    folder.write("A.COM", "com", 3);
    folder.make_folder("web");
    folder.write("web/index.html", "page", 4);
}

TEST(MakeOutputFolder, AppearsWholeOnCommitAndLeavesNothingElse) {
    ScratchDirectory scratch;
    {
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
        fill(folder);
    }
    EXPECT_TRUE(scratch.entries().empty());
}

TEST(MakeOutputFolder, RefusesAnExistingFolderUnlessToldToReplaceIt) {
    ScratchDirectory scratch;
    std::filesystem::create_directory(scratch / "out");
    std::ofstream(scratch / "out/old.txt") << "old";
    {
        make::OutputFolder folder(scratch / "out");
        fill(folder);
        EXPECT_THROW(folder.commit(false), make::OutputError);
    }
    EXPECT_EQ(sorted_entries(scratch), std::vector<std::string>{"out"});
    EXPECT_EQ(read_text(scratch / "out/old.txt"), "old");
    {
        make::OutputFolder folder(scratch / "out");
        fill(folder);
        folder.commit(true);
    }
    EXPECT_EQ(sorted_entries(scratch), std::vector<std::string>{"out"});
    EXPECT_FALSE(std::filesystem::exists(scratch / "out/old.txt"));
    EXPECT_EQ(read_text(scratch / "out/web/index.html"), "page");
}

TEST(MakeOutputFolder, NeverReplacesAFile) {
    ScratchDirectory scratch;
    std::ofstream(scratch / "out") << "a file";
    {
        make::OutputFolder folder(scratch / "out");
        fill(folder);
        EXPECT_THROW(folder.commit(true), make::OutputError);
    }
    EXPECT_EQ(sorted_entries(scratch), std::vector<std::string>{"out"});
    EXPECT_EQ(read_text(scratch / "out"), "a file");
}

// A child process half-way through a folder is ended by each signal.
class MakeOutputFolderSignal : public testing::TestWithParam<int> {};

TEST_P(MakeOutputFolderSignal, RemovesTheHalfMadeFolderAndEndsBySignal) {
    ScratchDirectory scratch;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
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
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_TRUE(scratch.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, MakeOutputFolderSignal, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

}  // namespace
