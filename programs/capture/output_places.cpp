/*
 * Turns each output option into the places it will write and refuses a command line where two of
 * them would hit one file. output_places builds the list through place, which gives a path an
 * absolute name and, if it exists, its device and inode. check_outputs_apart then runs clash over
 * the pairs, and clash picks between same_file and is_frame_file by the kinds of the two places.
 * Nothing is created here, so the check can run before any output is opened.
 */
#include "programs/capture/output_places.hpp"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "host/output/output_file.hpp"
#include "programs/capture/writers.hpp"

namespace capture {

namespace {

// Makes "out/" and "out" compare equal. The size test keeps a lone "/", so the root does not
// become an empty path.
std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// realpath needs the whole path to exist. For a path that does not, the name is made absolute and
// "." and ".." are folded as text, without looking at links: in /home, "a/../b/" gives "/home/b".
std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer)) return buffer;
    return without_trailing_slashes(std::filesystem::absolute(path).lexically_normal().string());
}

// Fills in device and inode only when stat succeeds. With exists left false, a place can be
// matched by its entry alone.
OutputPlace place(const std::string& option, const std::string& given, OutputPlace::Kind kind) {
    OutputPlace result;
    result.option = option;
    result.kind = kind;
    struct stat status {};
    if (given == "-") {
        result.entry = "standard output";
        // Standard output may be redirected into a file, and its inode shows when another option
        // names that same file.
        if (::fstat(STDOUT_FILENO, &status) != 0) return result;
    } else {
        std::string path = without_trailing_slashes(given);
        const bool found = ::stat(path.c_str(), &status) == 0;
        // A link to a file not there yet is written through, too.
        if (!found) path = output::through_links(path);
        if (found) {
            // An existing file is reached through any links: OutputFile
            // writes the file a link names.
            result.entry = resolved(path);
        } else {
            // A missing file cannot be resolved itself, so its parent is resolved and the name put
            // back: "new.gif" in /tmp gives "/tmp/new.gif". A root parent is dropped to avoid
            // "//new.gif".
            const std::string parent = resolved(output::parent_of(path));
            result.entry = (parent == "/" ? "" : parent) + "/" + output::name_of(path);
        }
        if (!found) return result;
    }
    result.exists = true;
    result.device = S_ISCHR(status.st_mode);
    result.device_number = status.st_dev;
    result.inode = status.st_ino;
    return result;
}

// The file takes over its folder's option, which keeps check_outputs_apart from comparing files of
// one option with each other.
OutputPlace file_in(const OutputPlace& folder, const std::string& name) {
    OutputPlace file = place(folder.option, folder.entry + "/" + name, OutputPlace::Kind::file);
    return file;
}

// The device test must come first, since two uses of /dev/null also agree in entry and inode.
// Equal entries catch files not made yet; equal device and inode catch hard links, whose names
// differ.
bool same_file(const OutputPlace& a, const OutputPlace& b) {
    if (a.exists && b.exists && a.device && b.device && a.device_number == b.device_number &&
        a.inode == b.inode) {
        return false;  // /dev/null twice loses nothing
    }
    if (a.entry == b.entry) return true;
    return a.exists && b.exists && a.device_number == b.device_number && a.inode == b.inode;
}

// A file in the folder of `frames` with the name of one of its frames.
bool is_frame_file(const OutputPlace& frames, const OutputPlace& file) {
    // Both entries have their folders resolved already, so comparing text is enough here.
    if (output::parent_of(file.entry) != frames.entry) return false;
    const std::string name = output::name_of(file.entry);
    const std::string prefix = "frame_";
    const std::string suffix = ".png";
    // With 5 digits the name must be 6 + 5 + 4 = 15 characters, as in "frame_00015.png". This also
    // makes the two compares below stay inside the name.
    if (name.size() != prefix.size() + std::size_t(frames.digits) + suffix.size()) return false;
    if (name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    std::uint64_t number = 0;
    for (std::size_t i = prefix.size(); i < name.size() - suffix.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        number = number * 10 + std::uint64_t(name[i] - '0');
    }
    // Only frames of the range count: for frames 10-20, "frame_00015.png" clashes and
    // "frame_00021.png" does not.
    return number >= frames.frames.first && number <= frames.frames.last;
}

bool clash(const OutputPlace& a, const OutputPlace& b) {
    using Kind = OutputPlace::Kind;
    // Frame files are tested against plain files only, so they never clash with a folder or with
    // other frame files.
    if (a.kind == Kind::frame_files) return b.kind == Kind::file && is_frame_file(a, b);
    if (b.kind == Kind::frame_files) return a.kind == Kind::file && is_frame_file(b, a);
    // Two outputs may share a folder, each with its own names.
    if (a.kind == Kind::folder && b.kind == Kind::folder) return false;
    // Reached by two files, or by a file and a folder: a file cannot take the name of another
    // output's folder.
    return same_file(a, b);
}

}  // namespace

std::vector<OutputPlace> output_places(const Options& options) {
    using Kind = OutputPlace::Kind;
    std::vector<OutputPlace> places;
    if (options.dump_file) places.push_back(place("--dump", *options.dump_file, Kind::file));
    if (options.gif_file) places.push_back(place("--gif", *options.gif_file, Kind::file));
    if (options.video_file) places.push_back(place("--video", *options.video_file, Kind::file));
    if (options.png_dir) {
        const OutputPlace folder = place("--png", *options.png_dir, Kind::folder);
        // A PNG folder is listed twice: as a folder, to catch a file given the folder's own name,
        // and as frame files, to catch a file inside it.
        OutputPlace frames = folder;
        frames.kind = Kind::frame_files;
        frames.frames = options.frames;
        // PngWriter derives its digits from the same last frame with the same function. If the two
        // differed, clashes would be looked for under the wrong names.
        frames.digits = frame_name_digits(options.frames.last);
        places.push_back(folder);
        places.push_back(frames);
    }
    if (options.assets_dir) {
        const OutputPlace folder = place("--assets", *options.assets_dir, Kind::folder);
        places.push_back(folder);
        for (const char* name : asset_file_names) places.push_back(file_in(folder, name));
    }
    return places;
}

void check_outputs_apart(const std::vector<OutputPlace>& places) {
    for (std::size_t i = 0; i < places.size(); ++i) {
        for (std::size_t j = i + 1; j < places.size(); ++j) {
            // Places of one option belong together, such as --assets and its files, and are
            // skipped. The first clash found ends the check.
            if (places[i].option == places[j].option || !clash(places[i], places[j])) continue;
            // The entry of frame files is only their folder, so the message names the other place,
            // which is the plain file.
            const OutputPlace& file =
                places[i].kind == OutputPlace::Kind::frame_files ? places[j] : places[i];
            throw arguments::usage_fault(places[i].option + " and " + places[j].option +
                                         " would both write " + file.entry);
        }
    }
}

}  // namespace capture
