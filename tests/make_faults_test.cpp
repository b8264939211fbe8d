// phosphor-make when --force meets a folder that is not its own, when the
// file system refuses, and when an input is no file it can read: the exit
// status, the one line, and exactly what is left. Nothing of the user's is
// ever removed: only a folder phosphor-make made, holding only what it
// wrote there, is replaced. Cases that need a mount or an immutable file
// run as root on a file system that has them, and are skipped elsewhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "host/advert/message_text.hpp"
#include "make_support.hpp"
#include "programs/make/output_folder.hpp"
#include "support/builtin_advert.hpp"
#include "support/capture_support.hpp"
#include "support/case_names.hpp"

namespace {

using capture_testing::ScratchDirectory;
using make_testing::make_tool;
using make_testing::write_file;
namespace fs = std::filesystem;

// What a case needs of the machine beyond a scratch folder.
enum class Needs { nothing, mounts, immutable_files, a_user_without_root };

// One run of phosphor-make: what to prepare, the command line, and the three things compared
// afterwards, which are the exit status, standard error and the tree left behind. A case that
// expects a refusal lists the same tree its setup built, so a lost or changed name shows up as a
// difference.
struct MakeFault {
    std::string name;
    void (*setup)(const ScratchDirectory&);  // the scratch folder before the run, or null
    std::vector<std::string> arguments;      // "@" starts a path in the scratch folder
    int code;
    std::string line;               // standard error, "@" for the scratch folder; empty when it must be empty
    // Paths relative to the scratch folder, with each folder as an entry of its own. The order is
    // free, because the test sorts a copy before comparing, but the list has to be complete: an
    // extra entry fails as surely as a missing one.
    std::vector<std::string> left;  // the scratch folder afterwards
    // Checked before anything is set up. With the default here, a case that runs on any machine
    // can leave it out.
    Needs needs = Needs::nothing;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is printed by its fields
// instead of as raw bytes.
void PrintTo(const MakeFault& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "arguments", c.arguments, "code", c.code, "line", c.line);
}

// Used on both the arguments and the expected line, so the path the tool is given and the path it
// must report are the same text.
std::string in(const ScratchDirectory& scratch, const std::string& text) {
    return make_testing::in_scratch(scratch.path(), text);
}

// ---- What the scratch folder holds --------------------------------------------

// The folder phosphor-make makes of the stand-ins, named `folder`, for the DOS name `name`.
std::vector<std::string> made_tree(const std::string& folder, const std::string& name = "PHOSPHOR") {
    // Only the .COM and .advert files follow the DOS name: made_tree("made", "SECOND") has
    // made/SECOND.COM and made/SECOND.advert, and the other entries stay as they are. The table
    // gives --name in lower case and expects upper case here.
    return {folder,
            folder + "/.phosphor-make",
            folder + "/FILE_ID.DIZ",
            folder + "/" + name + ".COM",
            folder + "/" + name + ".advert",
            folder + "/web",
            folder + "/web/favicon.png",
            folder + "/web/icon-192.png",
            folder + "/web/index.html",
            folder + "/web/og-image.png",
            folder + "/web/phosphor.wasm"};
}

// The tree that exported() leaves; its top folder has to stay the one named there.
std::vector<std::string> assets_tree() {
    return {"mine",
            "mine/font.png",
            "mine/logo.png",
            "mine/message.txt",
            "mine/palette.raw",
            "mine/picture.png",
            "mine/picture.raw",
            "mine/scroll_text.raw"};
}

// Takes its left side by value and appends to that copy, so trees can be chained in the table. The
// result is not sorted; the test does that. Both operands are standard types, so the operator is
// found only because its uses are in this same namespace.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ASSERT_EQ returns from this function alone. When the first run fails, the failure is recorded
// and the calling setup still goes on to its next step.
void make_into(const ScratchDirectory& scratch, const std::string& folder) {
    ASSERT_EQ(make_tool({"--out", scratch / folder}).code, 0);
}
// Has the signature of MakeFault::setup, so the table can name it directly where a case needs
// nothing more than a finished folder.
void made(const ScratchDirectory& scratch) { make_into(scratch, "made"); }
// What phosphor-capture --assets exports: phosphor-make's inputs.
void exported(const ScratchDirectory& scratch) {
    ASSERT_EQ(capture_testing::run_tool({"--assets", scratch / "mine"}).code, 0);
}

// The case's changes to the process and the machine, undone after it.
struct Undo {
    // The working directory to return to; empty when the case did not change it.
    std::string directory;
    // No value means HOME was left alone, which an empty string could not tell apart from a HOME
    // that was empty.
    std::optional<std::string> home;
    // In the order they were mounted. They are undone from the back, since a later mount may lie
    // inside an earlier one.
    std::vector<std::string> mounts;
    // Files as they were named when flagged. The run may have moved them since, so undo_all()
    // given a scratch folder takes this list only as the sign that it must search.
    std::vector<std::string> immutable;
    std::vector<std::string> read_only;
};
// Setups are plain function pointers and can capture nothing, so they leave here what undo_all()
// needs. It holds the changes of one case at a time and has to be empty again before the next.
Undo undo;

// Opens for reading only, because an immutable file cannot be opened for writing and the flag must
// also be cleared through this function. Failure is thrown: can() takes it to mean the machine
// lacks the feature, and the test takes it as a failed setup.
void set_flags(const std::string& path, long on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    long flags = 0;
    // Each step runs only if the one before it succeeded. The present flags are read first and
    // just the immutable bit is changed, so other flags of the file survive; the comma puts the
    // new value into flags before the second ioctl passes it on.
    const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags = on ? flags | FS_IMMUTABLE_FL : flags & ~long(FS_IMMUTABLE_FL),
                      ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    // Closed before the throw below, so a refused change does not leak the descriptor.
    if (fd >= 0) ::close(fd);
    if (!set) throw std::runtime_error("cannot change the flags of " + path);
}

// Two kinds of mount in one call. With no flags it is a fresh tmpfs limited to 1 MB; with flags,
// here MS_BIND, the source is an existing folder, and the type and options are null because a bind
// mount has no use for them.
void mount_on(const std::string& path, const char* source = "tmpfs", unsigned long flags = 0) {
    // Accepts a folder that already exists, so a mount can also be laid over made/web, hiding the
    // files below it.
    fs::create_directories(path);
    if (::mount(source, path.c_str(), flags ? nullptr : "tmpfs", flags, flags ? nullptr : "size=1m") != 0)
        throw std::runtime_error("cannot mount on " + path);
    // Recorded only once the mount has succeeded, so undo_all() does not unmount something this
    // case never mounted.
    undo.mounts.push_back(path);
}

// Every mount below `folder`, deepest first: a run that went wrong may
// have moved one with the folder it is in.
std::vector<std::string> mounts_below(const std::string& folder) {
    std::vector<std::string> found;
    // The kernel's own list shows where the mounts are now, even if a rename of a parent folder
    // has carried them away from the paths in undo.mounts.
    std::ifstream mounts("/proc/self/mounts");
    // Device and mount point are the first two fields, and getline drops the rest so that the next
    // round starts on a new line. The slash added to the prefix keeps /tmp/ab from matching when
    // the folder is /tmp/a.
    for (std::string device, point, rest; mounts >> device >> point && std::getline(mounts, rest);)
        if (point.rfind(folder + "/", 0) == 0) found.push_back(point);
    // Sorting through reverse iterators gives descending order. A path sorts after its own prefix,
    // so made/web comes before made here and inner mounts are released before outer ones.
    std::sort(found.rbegin(), found.rend());
    return found;
}

// Given the scratch folder, it also finds mounts and immutable files the run has moved; without
// it, as can() calls it, it relies on the recorded paths alone. Mounts go first, so that the walk
// for immutable files sees the scratch folder's own files and not those of a mount over them.
void undo_all(const std::string& scratch = {}) {
    for (auto path = undo.mounts.rbegin(); path != undo.mounts.rend(); ++path)
        ::umount2(path->c_str(), MNT_DETACH);
    // MNT_DETACH takes a mount out of the tree even while it is in use. The results of the first
    // pass are ignored because a recorded path may no longer exist; this second pass catches what
    // has moved, and is spared when the case mounted nothing.
    if (!undo.mounts.empty() && !scratch.empty())
        for (const std::string& point : mounts_below(scratch)) ::umount2(point.c_str(), MNT_DETACH);
    // Not even root can remove an immutable file, so the flag has to be cleared before the scratch
    // folder can be deleted.
    if (!undo.immutable.empty() && !scratch.empty()) {
        // Wherever the run left them.
        for (const auto& entry : fs::recursive_directory_iterator(scratch))
            if (entry.is_regular_file()) {
                // The walk meets files that were never flagged, and one that refuses the change
                // must not keep it from reaching the others.
                try {
                    set_flags(entry.path(), 0);
                } catch (const std::exception&) {
                }
            }
        // Emptied so that the loop below does not try the old paths, which may be gone and would
        // make set_flags() throw.
        undo.immutable.clear();
    }
    for (const std::string& path : undo.immutable) set_flags(path, 0);
    // Adds back only the owner's write bit, the one the setup took away, and leaves the other
    // permissions alone.
    for (const std::string& path : undo.read_only)
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    if (!undo.directory.empty()) {
        // EXPECT rather than ASSERT: an early return here would skip restoring HOME and resetting
        // the record, and the next case would inherit both.
        EXPECT_EQ(::chdir(undo.directory.c_str()), 0);
    }
    if (undo.home) ::setenv("HOME", undo.home->c_str(), 1);
    // Without this reset, the next call would unmount and restore again for a case that is already
    // over.
    undo = {};
}

// The old directory is recorded before the change, so undo_all() returns there whichever step
// fails. The folder has to exist already, which is why the setups call made() first.
void work_in(const std::string& path) {
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    undo.directory = here;
    ASSERT_EQ(::chdir(path.c_str()), 0);
}

void home_at(const std::string& path) {
    // The pointer belongs to the environment and may not outlive the setenv below, so the value is
    // copied into undo before HOME is changed.
    const char* home = ::getenv("HOME");
    undo.home = home ? home : "";
    ::setenv("HOME", path.c_str(), 1);
}

// Tries the operation itself in a folder of its own instead of asking whether the user is root,
// because root in a container may still be refused a mount and some file systems have no immutable
// flag. The user is checked directly only for the permission case, since root passes over
// permission bits.
bool can(Needs needs) {
    switch (needs) {
        case Needs::nothing: return true;
        case Needs::a_user_without_root: return ::geteuid() != 0;
        case Needs::mounts:
        case Needs::immutable_files: {
            ScratchDirectory probe;
            try {
                if (needs == Needs::mounts) {
                    mount_on(probe / "m");
                } else {
                    write_file(probe / "f", std::string("x"));
                    set_flags(probe / "f", 1);
                    // Cleared at once, since this file is not recorded in undo and would otherwise
                    // keep the probe folder from being removed.
                    set_flags(probe / "f", 0);
                }
            } catch (const std::exception&) {
                undo_all();
                return false;
            }
            // Comes before the probe folder goes out of scope, so its tmpfs is no longer mounted
            // there by then.
            undo_all();
            return true;
        }
    }
    return false;
}

// Meaningful only after can() has said no; Needs::nothing cannot fail and yields the empty text.
// With no default label, a compiler can warn about a new enumerator that has no reason here.
const char* why_not(Needs needs) {
    switch (needs) {
        case Needs::mounts: return "no tmpfs can be mounted here (not root, or no such file system)";
        case Needs::immutable_files:
            return "no file can be made immutable here (not root, or the file system has no such flag)";
        case Needs::a_user_without_root: return "root may write into any folder";
        case Needs::nothing: break;
    }
    return "";
}

// 255 bytes is the longest name common Linux file systems take, so a working name made by adding
// even one character to it could not be created.
const std::string name_255(255, 'n');
// Leaves room for seven more bytes: 248 + 7 is 255 and still fits, while an addition of eight
// gives 256 and does not.
const std::string name_248(248, 'n');

// The message of the built-in advert as an editor may save it.
std::string built_in_text() {
    return advert::message_text(builtin::scroll_text.data(), builtin::scroll_text.size());
}
// Replaces each newline by the given ending and copies the rest, so "a\nb" with "\r" becomes
// "a\rb". Both branches are strings because the ending may be longer than one character.
std::string with_line_ends(const char* end) {
    std::string text;
    for (const char c : built_in_text()) text += c == '\n' ? std::string(end) : std::string(1, c);
    return text;
}

// A file of `size` bytes that takes no room on the disk.
void sparse(const std::string& path, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Lengthens the file by a hole that reads as zero bytes. That is why the message of exactly 16
    // MB passes the size check and is refused for its text at 1:1 instead.
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

class MakeFaultTest : public testing::TestWithParam<MakeFault> {};

// Runs in a fixed order: check the machine, set up, run the tool, list what is left, undo, and
// only then compare. By the time a check fails, the mounts, flags, working directory and HOME are
// already back.
TEST_P(MakeFaultTest, EndsWithItsExitStatusAndLeavesOnlyWhatIsListed) {
    const MakeFault& fault = GetParam();
    if (!can(fault.needs)) GTEST_SKIP() << why_not(fault.needs);
    ScratchDirectory scratch;
    // A setup can throw halfway, with a mount made or a flag set. What it did is undone before
    // FAIL, which returns from the test.
    try {
        if (fault.setup) fault.setup(scratch);
    } catch (const std::exception& error) {
        undo_all(scratch.path());
        FAIL() << error.what();
    }
    std::vector<std::string> arguments;
    for (const std::string& argument : fault.arguments) arguments.push_back(in(scratch, argument));
    const make_testing::MakeRun run = make_tool(arguments);
    // A copy, because the parameter is const. Only this side is sorted here, so the comparison
    // relies on tree() returning its entries in sorted order.
    std::vector<std::string> expected = fault.left;
    std::sort(expected.begin(), expected.end());
    // Has to come before undo_all(): files on a mount, such as made/web/keep.txt, are in the tree
    // only while it is mounted.
    const std::vector<std::string> left = scratch.tree();
    undo_all(scratch.path());
    EXPECT_EQ(run.code, fault.code) << run.err;
    // Compares the whole of standard error, so a second line or a missing newline fails as well.
    // An empty line in the table demands complete silence, also from a run that succeeds.
    EXPECT_EQ(run.err, fault.line.empty() ? "" : in(scratch, fault.line) + "\n");
    EXPECT_EQ(left, expected);
}

// Ends the refusals that depend on where the folder is, such as one that holds an input or the
// current folder, whatever its contents are. The table wraps the text before it in std::string
// because two character pointers cannot be added.
const char* const never = "; --force never replaces it";
// Ends the refusals that depend on what the folder holds: a missing or foreign mark, or an entry
// that is not as phosphor-make left it.
const char* const only_ours =
    "; --force replaces only a folder phosphor-make made, holding only its own files";

// Three outcomes share this table: 0 where the folder is made or replaced, 2 where the tool
// refuses the folder, and 1 where the system would not let files be removed. Only the last kind
// starts its line with the program's name.
INSTANTIATE_TEST_SUITE_P(
    Force, MakeFaultTest,
    testing::Values(
        MakeFault{"replaces_a_folder_it_made", made, {"--out", "@/made", "--force", "--name", "second"}, 0, "",
                  made_tree("made", "SECOND")},
        // phosphor-capture --assets mine; phosphor-make ... --out mine --force
        MakeFault{"never_the_folder_of_its_inputs", exported,
                  {"--message", "@/mine/message.txt", "--picture", "@/mine/picture.png", "--out", "@/mine", "--force"},
                  2, "--out @/mine: holds the input @/mine/message.txt" + std::string(never), assets_tree()},
        MakeFault{"never_a_folder_above_an_input", exported,
                  {"--picture", "@/mine/picture.png", "--out", "@", "--force"}, 2,
                  "--out @: holds the input @/mine/picture.png" + std::string(never), assets_tree()},
        MakeFault{"never_a_made_folder_holding_an_input", made,
                  {"--message", "@/made/FILE_ID.DIZ", "--out", "@/made", "--force"}, 2,
                  "--out @/made: holds the input @/made/FILE_ID.DIZ" + std::string(never), made_tree("made")},
        MakeFault{"never_a_folder_without_its_mark", exported, {"--out", "@/mine", "--force"}, 2,
                  "--out @/mine: has no mark .phosphor-make, so phosphor-make did not make it" + std::string(only_ours),
                  assets_tree()},
        MakeFault{"never_the_current_folder", [](const ScratchDirectory& s) { made(s), work_in(s / "made"); },
                  {"--out", "@/made", "--force"}, 2, "--out @/made: is the current folder" + std::string(never),
                  made_tree("made")},
        MakeFault{"never_a_folder_holding_the_current_folder",
                  [](const ScratchDirectory& s) { made(s), work_in(s / "made/web"); }, {"--out", "@/made", "--force"},
                  2, "--out @/made: holds the current folder" + std::string(never), made_tree("made")},
        MakeFault{"never_the_home_folder", [](const ScratchDirectory& s) { made(s), home_at(s / "made"); },
                  {"--out", "@/made", "--force"}, 2, "--out @/made: is the home folder" + std::string(never),
                  made_tree("made")},
        MakeFault{"never_a_folder_holding_the_home_folder",
                  [](const ScratchDirectory& s) { made(s), home_at(s / "made/web/"); }, {"--out", "@/made", "--force"},
                  2, "--out @/made: holds the home folder" + std::string(never), made_tree("made")},
        MakeFault{"never_a_file_of_the_users",
                  [](const ScratchDirectory& s) { made(s), write_file(s / "made/notes.txt", std::string("mine")); },
                  {"--out", "@/made", "--force"}, 2,
                  "--out @/made: holds notes.txt, which phosphor-make did not write there" + std::string(only_ours),
                  made_tree("made") + std::vector<std::string>{"made/notes.txt"}},
        MakeFault{"never_a_folder_of_the_users",
                  [](const ScratchDirectory& s) {
                      made(s);
                      // The expected line names web/mine and not the file in it: the topmost
                      // foreign entry is the one reported.
                      fs::create_directory(s / "made/web/mine");
                      write_file(s / "made/web/mine/keep.txt", std::string("mine"));
                  },
                  {"--out", "@/made", "--force"}, 2,
                  "--out @/made: holds web/mine, which phosphor-make did not write there" + std::string(only_ours),
                  made_tree("made") + std::vector<std::string>{"made/web/mine", "made/web/mine/keep.txt"}},
        MakeFault{"never_a_file_the_user_changed",
                  [](const ScratchDirectory& s) { made(s), write_file(s / "made/FILE_ID.DIZ", std::string("my own")); },
                  {"--out", "@/made", "--force"}, 2,
                  "--out @/made: holds FILE_ID.DIZ, changed since phosphor-make wrote it" + std::string(only_ours),
                  made_tree("made")},
        MakeFault{"never_through_a_link_in_place_of_a_file",
                  [](const ScratchDirectory& s) {
                      made(s);
                      write_file(s / "outside.txt", std::string("mine"));
                      // Removed first, because create_symlink fails on a name that exists. The
                      // expected tree keeps outside.txt, the link's target.
                      fs::remove(s / "made/web/index.html");
                      fs::create_symlink(s / "outside.txt", s / "made/web/index.html");
                  },
                  {"--out", "@/made", "--force"}, 2,
                  "--out @/made: holds web/index.html, a link, which phosphor-make did not write there" +
                      std::string(only_ours),
                  made_tree("made") + std::vector<std::string>{"outside.txt"}},
        MakeFault{"never_through_a_link_in_place_of_its_web_folder",
                  [](const ScratchDirectory& s) {
                      made(s);
                      // The web files stay intact and can still be reached through made/web, so
                      // nothing but the link itself gives the change away. Its target is relative
                      // to the folder it lies in, hence the leading dots; the expected tree lists
                      // the link without entries below it.
                      fs::rename(s / "made/web", s / "elsewhere");
                      fs::create_directory_symlink("../elsewhere", s / "made/web");
                  },
                  {"--out", "@/made", "--force"}, 2,
                  "--out @/made: holds web, a link, which phosphor-make did not write there" + std::string(only_ours),
                  {"elsewhere", "elsewhere/favicon.png", "elsewhere/icon-192.png", "elsewhere/index.html", "elsewhere/og-image.png", "elsewhere/phosphor.wasm", "made",
                   "made/.phosphor-make", "made/FILE_ID.DIZ", "made/PHOSPHOR.COM", "made/PHOSPHOR.advert", "made/web"}},
        MakeFault{"never_through_a_link_to_a_made_folder",
                  [](const ScratchDirectory& s) { made(s), fs::create_directory_symlink("made", s / "link"); },
                  {"--out", "@/link", "--force"}, 2, "--out @/link: exists and is not a folder",
                  made_tree("made") + std::vector<std::string>{"link"}},
        MakeFault{"never_a_folder_whose_mark_is_another_kind",
                  [](const ScratchDirectory& s) { made(s), write_file(s / "made/.phosphor-make", std::string("# mine\n")); },
                  {"--out", "@/made", "--force"}, 2,
                  "--out @/made: its mark .phosphor-make is not phosphor-make's" + std::string(only_ours),
                  made_tree("made")},
        MakeFault{"never_a_folder_whose_mark_names_a_file_outside",
                  [](const ScratchDirectory& s) {
                      made(s);
                      write_file(s / "outside.txt", std::string());
                      // Appended, so the rest of the mark is still what phosphor-make wrote and
                      // the refusal comes from this line, whose path climbs out of the folder. The
                      // temporary stream closes at the end of the statement, so the line is on
                      // disk before the run.
                      std::ofstream(s / "made/.phosphor-make", std::ios::app) << "00000000 0 ../outside.txt\n";
                  },
                  {"--out", "@/made", "--force"}, 2,
                  "--out @/made: its mark .phosphor-make is not phosphor-make's" + std::string(only_ours),
                  made_tree("made") + std::vector<std::string>{"outside.txt"}},
        MakeFault{"never_a_folder_whose_mark_is_a_link",
                  [](const ScratchDirectory& s) {
                      made(s);
                      // The mark's contents are unchanged and still readable through the link, yet
                      // the expected line is the one for a folder with no mark at all.
                      fs::rename(s / "made/.phosphor-make", s / "mark");
                      fs::create_symlink("../mark", s / "made/.phosphor-make");
                  },
                  {"--out", "@/made", "--force"}, 2,
                  "--out @/made: has no mark .phosphor-make, so phosphor-make did not make it" + std::string(only_ours),
                  made_tree("made") + std::vector<std::string>{"mark"}},
        MakeFault{"never_a_mount_point",
                  [](const ScratchDirectory& s) {
                      made(s);
                      // Mounted before the copy, since a later mount would hide the copied files.
                      // The copy brings the mark along, which leaves being a mount point as the
                      // reason to refuse.
                      mount_on(s / "mounted");
                      fs::copy(s / "made", s / "mounted", fs::copy_options::recursive);
                  },
                  {"--out", "@/mounted", "--force"}, 2, "--out @/mounted: is a mount point" + std::string(never),
                  made_tree("made") + made_tree("mounted"), Needs::mounts},
        MakeFault{"never_across_a_mount_inside",
                  [](const ScratchDirectory& s) {
                      made(s);
                      // Covers the web files just made, so the expected tree has keep.txt in their
                      // place while the mount is there.
                      mount_on(s / "made/web");
                      write_file(s / "made/web/keep.txt", std::string("on another file system"));
                  },
                  {"--out", "@/made", "--force"}, 2,
                  "--out @/made: @/made/web is another file system mounted there" + std::string(never),
                  {"made", "made/.phosphor-make", "made/FILE_ID.DIZ", "made/PHOSPHOR.COM", "made/PHOSPHOR.advert",
                   "made/web", "made/web/keep.txt"},
                  Needs::mounts},
        MakeFault{"never_across_a_bind_mount_of_the_same_file_system",
                  [](const ScratchDirectory& s) {
                      made(s);
                      fs::create_directory(s / "kept");
                      write_file(s / "kept/index.html", std::string("mine"));
                      // A bind mount shows a folder of the same file system, so both sides have
                      // the same device number and comparing those numbers would not reveal it.
                      // The one index.html is listed twice in the expected tree, under kept and
                      // under made/web.
                      mount_on(s / "made/web", (s / "kept").c_str(), MS_BIND);
                  },
                  {"--out", "@/made", "--force"}, 2,
                  "--out @/made: @/made/web is another file system mounted there" + std::string(never),
                  {"kept", "kept/index.html", "made", "made/.phosphor-make", "made/FILE_ID.DIZ", "made/PHOSPHOR.COM",
                   "made/PHOSPHOR.advert", "made/web", "made/web/index.html"},
                  Needs::mounts},
        // Found before anything is touched: the folder is left whole.
        MakeFault{"a_file_that_may_not_be_removed",
                  [](const ScratchDirectory& s) {
                      made(s);
                      set_flags(s / "made/web/index.html", 1);
                      // Noted after the flag is set: had set_flags() thrown, there would be
                      // nothing to undo.
                      undo.immutable.push_back(s / "made/web/index.html");
                  },
                  {"--out", "@/made", "--force"}, 1,
                  "phosphor-make: --out @/made: cannot remove @/made/web/index.html: Operation not permitted",
                  made_tree("made"), Needs::immutable_files},
        MakeFault{"a_folder_whose_files_may_not_be_removed",
                  [](const ScratchDirectory& s) {
                      made(s);
                      // Removing a file takes write permission on its folder, not on the file, so
                      // this blocks every removal inside web while the files can still be read.
                      fs::permissions(s / "made/web", fs::perms::owner_write, fs::perm_options::remove);
                      undo.read_only.push_back(s / "made/web");
                  },
                  {"--out", "@/made", "--force"}, 1,
                  "phosphor-make: --out @/made: cannot remove the files in @/made/web: Permission denied",
                  made_tree("made"), Needs::a_user_without_root},
        MakeFault{"an_out_name_of_255_bytes", nullptr, {"--out", "@/" + name_255}, 0, "", made_tree(name_255)},
        MakeFault{"an_out_name_of_248_bytes", nullptr, {"--out", "@/" + name_248}, 0, "", made_tree(name_248)},
        MakeFault{"replacing_a_folder_named_with_255_bytes",
                  [](const ScratchDirectory& s) { make_into(s, name_255); }, {"--out", "@/" + name_255, "--force"}, 0,
                  "", made_tree(name_255)}),
    testing_support::case_name);

// Inputs that are not usable files, are too large, or come in another encoding. The refused ones
// do not list out among what is left, so a bad input must be noticed without leaving an output
// folder behind.
INSTANTIATE_TEST_SUITE_P(
    Inputs, MakeFaultTest,
    testing::Values(MakeFault{"a_folder_as_the_message",
                              [](const ScratchDirectory& s) { fs::create_directory(s / "folder"); },
                              {"--message", "@/folder", "--out", "@/out"},
                              2,
                              "@/folder: cannot read: Is a directory",
                              {"folder"}},
                    MakeFault{"a_folder_as_the_picture",
                              [](const ScratchDirectory& s) { fs::create_directory(s / "folder"); },
                              {"--picture", "@/folder", "--out", "@/out"},
                              2,
                              "@/folder: cannot read: Is a directory",
                              {"folder"}},
                    MakeFault{"an_endless_message",
                              nullptr,
                              {"--message", "/dev/zero", "--out", "@/out"},
                              2,
                              "/dev/zero: larger than 16 MB, more than any message in its text form",
                              {}},
                    MakeFault{"an_endless_picture",
                              nullptr,
                              {"--picture", "/dev/zero", "--out", "@/out"},
                              2,
                              "/dev/zero: larger than 16 MB, more than any picture's PNG file",
                              {}},
                    MakeFault{"a_message_of_8_gb",
                              [](const ScratchDirectory& s) { sparse(s / "huge.txt", off_t(8) << 30); },
                              {"--message", "@/huge.txt", "--out", "@/out"},
                              2,
                              "@/huge.txt: larger than 16 MB, more than any message in its text form",
                              {"huge.txt"}},
                    MakeFault{"a_picture_of_16_mb_and_a_byte",
                              [](const ScratchDirectory& s) { sparse(s / "big.png", (off_t(16) << 20) + 1); },
                              {"--picture", "@/big.png", "--out", "@/out"},
                              2,
                              "@/big.png: larger than 16 MB, more than any picture's PNG file",
                              {"big.png"}},
                    MakeFault{"a_message_of_16_mb_is_read",
                              [](const ScratchDirectory& s) { sparse(s / "16mb.txt", off_t(16) << 20); },
                              {"--message", "@/16mb.txt", "--out", "@/out"},
                              2,
                              "@/16mb.txt:1:1: text before the first page header '== page 1 =='",
                              {"16mb.txt"}},
                    MakeFault{"a_message_with_a_byte_order_mark",
                              [](const ScratchDirectory& s) {
                                  // The three bytes are the UTF-8 byte order mark. The case
                                  // expects an ordinary build, so they must not count as text
                                  // before the first page header.
                                  write_file(s / "message.txt", "\xEF\xBB\xBF" + built_in_text());
                              },
                              {"--message", "@/message.txt", "--out", "@/out"},
                              0,
                              "",
                              made_tree("out") + std::vector<std::string>{"message.txt"}},
                    MakeFault{"a_message_with_carriage_returns_alone",
                              [](const ScratchDirectory& s) {
                                  write_file(s / "message.txt", with_line_ends("\r"));
                              },
                              {"--message", "@/message.txt", "--out", "@/out"},
                              0,
                              "",
                              made_tree("out") + std::vector<std::string>{"message.txt"}},
                    MakeFault{"a_message_in_utf_16",
                              [](const ScratchDirectory& s) {
                                  // These two bytes are the byte order mark of little-endian
                                  // UTF-16.
                                  std::string text = "\xFF\xFE";
                                  // Follows each character with a zero byte, so an A becomes 41 00
                                  // in hex. The zero is added as a char because the string literal
                                  // "\0" would count as empty and add nothing.
                                  for (const char c : built_in_text()) text += std::string(1, c) + '\0';
                                  write_file(s / "message.txt", text);
                              },
                              {"--message", "@/message.txt", "--out", "@/out"},
                              2,
                              "@/message.txt:1:1: the text is UTF-16; save it as UTF-8 or ASCII",
                              {"message.txt"}}),
    testing_support::case_name);

// Help and version are the tool's output: one that cannot be written is a failure.
TEST(MakeHelp, ThatCannotBeWrittenIsAFailure) {
    for (const char* option : {"--help", "--version"}) {
        std::ostringstream out, err;
        // With badbit set, each write to the stream fails, which stands for a full disk or a
        // closed pipe without needing either.
        out.setstate(std::ios::badbit);
        EXPECT_EQ(make::run({option}, out, err, make_testing::Fixture().carried()), 1) << option;
        // Searching backwards from position 0 can match only at the start, so this checks the
        // beginning of the message and leaves the reason after it open.
        EXPECT_EQ(err.str().rfind("phosphor-make: cannot write standard output", 0), 0u) << err.str();
    }
}

}  // namespace
