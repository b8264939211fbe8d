/*
 * Chooses the folder for screenshots and saves a frame there as a PNG. screenshot_directory works
 * from environment variables and the desktop's user-dirs.dirs, and its empty result is what
 * save_screenshot reports as having no folder. Saving encodes the picture in memory, makes the
 * folders, writes and syncs a temporary file, and only then gives it its final name with a hard
 * link. Every failure is thrown as a fault, with the temporary file removed.
 */
#include "programs/player/screenshot.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "host/arguments/fault.hpp"
#include "host/image/image.hpp"
#include "platform/platform.hpp"

namespace player {

namespace {

using platform::screen_height;
using platform::screen_width;

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file: a line
// XDG_PICTURES_DIR="$HOME/Pictures" or an absolute path in quotes.
std::string pictures_in_user_dirs(const std::string& file, const std::string& home) {
    // A file that cannot be opened yields no lines, so the result is empty and the caller falls
    // back to its default.
    std::ifstream in(file);
    std::string line;
    std::string found;
    const std::string key = "XDG_PICTURES_DIR=\"";
    while (std::getline(in, line)) {
        const std::string::size_type start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        const std::string::size_type end = line.rfind('"');
        // With only the opening quote on the line, rfind finds that one, at start + key.size() -
        // 1, and the line is skipped. This also keeps the length below from wrapping.
        if (end <= start + key.size() - 1) continue;
        std::string value = line.substr(start + key.size(), end - start - key.size());
        // $HOME counts only as a whole path component: with home /home/u, $HOME/Pictures becomes
        // /home/u/Pictures, but $HOMES/x stays as it is and is dropped below for not starting with
        // a slash.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
            value = home + value.substr(5);
        // The home folder itself means the user keeps no pictures folder.
        if (value.empty() || value[0] != '/' || value == home || value == home + "/") continue;
        // No break: the last usable line wins, as it would if a shell read the file.
        found = value;
    }
    return found;
}

std::string error_text(int error) { return std::strerror(error); }

// Each missing folder of `path` made in turn.
void make_directories(const std::string& path) {
    // The search starts at 1 to pass over the root slash. /a/b/c makes /a, then /a/b, then, with
    // no slash left, the whole path.
    for (std::string::size_type slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        // EEXIST is fine for a folder already there. It is also what a plain file of that name
        // gives, hence the check after the loop.
        if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            throw arguments::failure("cannot make " + part + ": " + error_text(errno));
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    // stat follows symbolic links, so a link to a folder is accepted.
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw arguments::failure(path + " is not a folder");
}

void write_all(int fd, const std::vector<std::uint8_t>& bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered, so the loop goes on from done. An interrupted
        // call is repeated; a result of 0 sets no errno and is reported as EIO.
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0)
            throw arguments::failure("cannot write " + path + ": " + error_text(written < 0 ? errno : EIO));
        done += std::size_t(written);
    }
    // The data must reach the disk before save_screenshot links the final name to it.
    if (fsync(fd) != 0) throw arguments::failure("cannot write " + path + ": " + error_text(errno));
}

}  // namespace

std::string screenshot_directory(const std::function<const char*(const char*)>& environment) {
    const auto variable = [&](const char* name) {
        // A null must not reach std::string, so unset and empty variables are treated alike.
        const char* value = environment(name);
        return std::string(value ? value : "");
    };
    const std::string pictures = variable("XDG_PICTURES_DIR");
    // Relative values are ignored here and for the two variables below, so the result never
    // depends on the current folder.
    if (!pictures.empty() && pictures[0] == '/') return pictures + "/phosphor";
    const std::string home = variable("HOME");
    if (home.empty() || home[0] != '/') return "";
    std::string config = variable("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') config = home + "/.config";
    const std::string named = pictures_in_user_dirs(config + "/user-dirs.dirs", home);
    return (named.empty() ? home + "/Pictures" : named) + "/phosphor";
}

std::string save_screenshot(const std::string& directory, std::uint64_t frame, const std::uint8_t* pixels,
                            const std::uint8_t* dac) {
    if (directory.empty()) throw arguments::failure("no folder for pictures: HOME is not set");
    std::vector<std::uint8_t> png;
    // Encoded before any folder is made, so that an exception here leaves nothing behind on disk.
    png = image::encode_png(image::scale_image(pixels, screen_width, screen_height, 1, false), dac);
    make_directories(directory);

    // Room for the longest name: 9 characters, 20 digits of a 64-bit number and the final null.
    // Frame 42 gives phosphor-00042; numbers over five digits are not cut.
    char stem[48];
    std::snprintf(stem, sizeof stem, "phosphor-%05llu", static_cast<unsigned long long>(frame));
    // Written under a name of its own first, then linked to the first free
    // name: a link never replaces a file, and the picture appears whole.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        // In the target folder itself, since a hard link cannot cross file systems.
        temporary =
            directory + "/." + stem + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
        // O_EXCL makes open fail if the name exists, so a leftover temporary file is passed over
        // by the next attempt number and not overwritten.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && (errno != EEXIST || attempt > 100))
            throw arguments::failure("cannot write in " + directory + ": " + error_text(errno));
    }
    try {
        write_all(fd, png, temporary);
        // close can still report a failed write. The descriptor is forgotten before the throw so
        // that the handler below does not close it twice.
        if (::close(fd) != 0) {
            fd = -1;
            throw arguments::failure("cannot write " + temporary + ": " + error_text(errno));
        }
        fd = -1;
        for (int copy = 1;; ++copy) {
            // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict
            // inside libstdc++ for "literal" + std::string&&.
            std::string path = directory + "/" + stem;
            // The second try for frame 42 is phosphor-00042-2.png.
            if (copy > 1) path.append("-").append(std::to_string(copy));
            path.append(".png");
            if (::link(temporary.c_str(), path.c_str()) == 0) {
                ::unlink(temporary.c_str());
                return path;
            }
            // Only a taken name is worth another try; the limit keeps the loop finite.
            if (errno != EEXIST || copy >= 10000)
                throw arguments::failure("cannot save " + path + ": " + error_text(errno));
        }
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        // The original fault goes on to the caller once the temporary file is gone.
        throw;
    }
}

}  // namespace player
