// F12 in the desktop player: where the picture goes, that it is the
// capture tool's PNG of the frame, and that no file is ever replaced.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/image/image.hpp"
#include "programs/player/screenshot.hpp"
#include "support/capture_support.hpp"

namespace {

using capture_testing::ScratchDirectory;

// Reads in binary, so the PNG bytes arrive unchanged. A path that cannot be opened gives an empty
// string, not an error.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// "." and ".." are left out, but a hidden name such as ".tmp" stays in, so a leftover dot file
// would show up too. A directory that cannot be opened gives an empty list.
std::vector<std::string> names_in(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.' || (entry->d_name[1] && entry->d_name[1] != '.'))
                names.push_back(entry->d_name);
        closedir(dir);
    }
    // readdir promises no order, and the test below compares the whole list with a fixed one.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PlayerScreenshot, GoesIntoPhosphorInThePicturesFolderTheEnvironmentOrUserDirsName) {
    ScratchDirectory scratch;
    const std::string home = scratch / "home";
    const std::string config = scratch / "config";
    mkdir(home.c_str(), 0755);
    mkdir((home + "/.config").c_str(), 0755);
    mkdir(config.c_str(), 0755);
    // "$HOME" reaches the file as these five characters. Expanding it is up to the code under
    // test, which has to arrive at home + "/Bilder".
    std::ofstream(config + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                 "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                 "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"/srv/pictures\"\n";
    struct Case {
        std::map<std::string, std::string> environment;
        std::string directory;
    };
    // The cases step down through the sources: the variable itself, user-dirs.dirs under
    // XDG_CONFIG_HOME, the same file under ~/.config, then plain Pictures. In the fifth,
    // XDG_CONFIG_HOME names a folder without the file, and the answer is home/Pictures, not the
    // /srv/pictures of ~/.config. A relative XDG_PICTURES_DIR is passed over, and with no
    // variables the result is empty.
    const std::vector<Case> cases = {
        {{{"XDG_PICTURES_DIR", "/data/shots"}, {"HOME", home}}, "/data/shots/phosphor"},
        {{{"HOME", home}, {"XDG_CONFIG_HOME", config}}, home + "/Bilder/phosphor"},
        {{{"HOME", home}}, "/srv/pictures/phosphor"},  // ~/.config/user-dirs.dirs
        {{{"HOME", scratch / "nobody"}}, scratch / "nobody/Pictures/phosphor"},
        {{{"HOME", home}, {"XDG_CONFIG_HOME", scratch / "none"}}, home + "/Pictures/phosphor"},
        {{{"XDG_PICTURES_DIR", "relative"}, {"HOME", scratch / "nobody"}},
         scratch / "nobody/Pictures/phosphor"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        // Has getenv's contract, with nullptr for an unset variable, so the test's real
        // environment plays no part. The pointer stays good during the call because it points into
        // c's own map.
        const auto environment = [&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(player::screenshot_directory(environment), c.directory);
    }
}

TEST(PlayerScreenshot, IsTheCapturesPngOfTheFrameAndNeverReplacesAFile) {
    ScratchDirectory scratch;
    std::vector<std::uint8_t> pixels(320 * 200), dac(768);
    // Gives 0, 4, 8, 13 and so on, wrapping at 256, so that neighbouring pixels differ and a
    // shifted or cropped picture could not match.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 31 / 7);
    // A VGA DAC holds six bits per colour component, hence values from 0 to 63 in the 256 x 3
    // bytes.
    for (std::size_t i = 0; i < dac.size(); ++i) dac[i] = std::uint8_t(i % 64);
    const std::vector<std::uint8_t> png =
        image::encode_png(image::scale_image(pixels.data(), 320, 200, 1, false), dac.data());
    const std::string expected(png.begin(), png.end());

    // The folder and its parents are made.
    const std::string directory = scratch / "Pictures/phosphor";
    // The number is padded to five digits.
    EXPECT_EQ(player::save_screenshot(directory, 42, pixels.data(), dac.data()),
              directory + "/phosphor-00042.png");
    EXPECT_EQ(contents(directory + "/phosphor-00042.png"), expected);

    // With 42 and 42-2 both taken, the next save of frame 42 has to move on to -3.
    std::ofstream(directory + "/phosphor-00042-2.png") << "someone else's";
    EXPECT_EQ(player::save_screenshot(directory, 42, pixels.data(), dac.data()),
              directory + "/phosphor-00042-3.png");
    // Seven digits do not fit the five-digit padding and must come out uncut.
    EXPECT_EQ(player::save_screenshot(directory, 1234567, pixels.data(), dac.data()),
              directory + "/phosphor-1234567.png");
    EXPECT_EQ(contents(directory + "/phosphor-00042.png"), expected);
    EXPECT_EQ(contents(directory + "/phosphor-00042-2.png"), "someone else's");
    EXPECT_EQ(contents(directory + "/phosphor-00042-3.png"), expected);
    // '-' sorts before '.', which puts both numbered copies ahead of phosphor-00042.png.
    EXPECT_EQ(names_in(directory), (std::vector<std::string>{"phosphor-00042-2.png", "phosphor-00042-3.png",
                                                             "phosphor-00042.png", "phosphor-1234567.png"}))
        << "a temporary file was left behind";
}

TEST(PlayerScreenshot, ThatCannotBeWrittenSaysWhereAndLeavesNothing) {
    ScratchDirectory scratch;
    std::vector<std::uint8_t> pixels(320 * 200), dac(768);
    // A plain file where a parent folder would have to be, so the folder below it cannot be made,
    // even by root.
    std::ofstream(scratch / "file") << "x";
    const std::string read_only = scratch / "read-only";
    mkdir(read_only.c_str(), 0555);
    struct Case {
        std::string directory;
        std::string problem;
    };
    // The empty directory is what screenshot_directory returns when HOME is missing.
    std::vector<Case> cases = {
        {scratch / "file/phosphor", "cannot make " + scratch / "file/phosphor"},
        {"", "HOME is not set"},
    };
    // Root writes in a read-only folder all the same.
    if (geteuid() != 0) cases.push_back({read_only, "cannot write in " + read_only});
    for (const Case& c : cases) {
        try {
            player::save_screenshot(c.directory, 1, pixels.data(), dac.data());
            ADD_FAILURE() << c.directory << " was written";
        } catch (const arguments::Fault& error) {
            // Looks for the problem anywhere in the message, so the wording around it may change.
            EXPECT_NE(std::string(error.what()).find(c.problem), std::string::npos) << error.what();
        }
    }
    EXPECT_TRUE(names_in(read_only).empty());
    chmod(read_only.c_str(), 0755);
}

}  // namespace
