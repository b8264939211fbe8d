// The desktop player as a user meets it: the real binary in a real window on
// an X server of its own, driven by key presses and window-manager requests,
// its screen compared with the frames the virtual PC computes.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/advert.hpp"
#include "assets/rules.hpp"
#include "host/drawing/icon.hpp"
#include "phosphor_version.hpp"
#include "platforms/sdl/scan_out.hpp"
#include "platforms/virtual_pc/machine.hpp"
#include "support/x_server.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::spawn;
using testing_support::wait_for;
using testing_support::XServer;
using namespace std::chrono_literals;

// The fixed sizes in the tests follow from this screen: the 960 x 720 default window and the 1440
// pixel wide full-screen picture. Changing it means working those out again.
constexpr int screen_w = 1920;
constexpr int screen_h = 1080;

// A file that cannot be opened reads as an empty string. Callers that compare two files have to
// rule that out first.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Looks at the direct children of the root window, where a client's top-level window sits as long
// as no window manager puts a frame around it. Returns 0 when there is no match, which lets
// launch() poll it.
Window find_window(Display* display, const char* title) {
    Window root_return, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (XFetchName(display, children[i], &name) && name) {
            // A window exists and has its name before it is mapped. Waiting for IsViewable keeps
            // callers from grabbing a part of the screen where the window is not yet shown.
            if (std::strcmp(name, title) == 0 && XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// The frames the intro computes, from the first, as the monitor shows them.
std::vector<std::vector<std::uint32_t>> expected_frames(
    std::uint64_t count, const assets::Tables& advert = assets::tables_of_block(assets::builtin_block)) {
    // Collects the pictures while run_intro is running: each copy to video memory adds one frame,
    // and the keyboard hook is what brings the run to an end.
    struct Recorder : virtual_pc::Observer {
        virtual_pc::Machine& machine;
        std::uint64_t count;
        std::vector<std::vector<std::uint32_t>> frames;
        Recorder(virtual_pc::Machine& m, std::uint64_t n) : machine(m), count(n) {}
        void called(virtual_pc::Service service, std::uint32_t, bool) override {
            // The other services leave no new picture to record.
            if (service != virtual_pc::Service::copy_to_video_memory) return;
            auto scan_out = std::make_unique<sdl::ScanOut>();
            std::memcpy(scan_out->vram, machine.video_memory(), platform::screen_bytes);
            std::memcpy(scan_out->dac, machine.dac(), platform::dac_bytes);
            // One 32-bit word per byte of video memory, filled in place by the conversion below.
            frames.emplace_back(platform::screen_bytes);
            sdl::scan_out_to_argb(*scan_out, frames.back().data());
        }
        void before_keyboard_read(std::uint64_t poll) override {
            // With count 30, Esc goes in at every poll numbered 29 or higher. Without it run_intro
            // would play on past the frames asked for.
            if (poll + 1 >= count) machine.receive_scan_code(platform::pc::esc_make_code);
        }
    };
    virtual_pc::Machine machine;
    Recorder recorder(machine, count);
    // Has to be set before run_intro, or the first frames are missed and no Esc is sent.
    machine.set_observer(&recorder);
    virtual_pc::run_intro(machine, advert);
    // frames is a member of a local object, so a plain return would copy every picture. The move
    // hands the buffers over instead.
    return std::move(recorder.frames);
}

// The window's title as the window manager would read it.
std::string title_of(Display* display, Window window) {
    // Xlib allocates the name and XFree gives it back. A window without a name yields an empty
    // title.
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// What the screen shows in a rectangle, as 0xRRGGBB words.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    // Row by row with no bounds check: x must be below width and y below height.
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y * width + x)]; }
    bool operator==(const Shot&) const = default;
};

// Reads from the root window, so the result is what is really on the screen at that place,
// including anything lying over the player. The rectangle must lie within the screen, or the X
// server refuses the request. Without an image the Shot stays 0 x 0.
Shot grab(Display* display, int left, int top, int width, int height) {
    Shot shot;
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, unsigned(width),
                              unsigned(height), AllPlanes, ZPixmap);
    if (!image) return shot;
    shot.width = width;
    shot.height = height;
    shot.pixels.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            shot.pixels[std::size_t(y * width + x)] = std::uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return shot;
}

// SIZE_MAX misses make the first frame compared the best so far. A frame of 0 means there was
// nothing to compare with.
struct Match {
    std::size_t frame = 0;  // counted from 1
    std::size_t misses = SIZE_MAX;
    int first_x = -1, first_y = -1;
};

// The frame whose 320 x 200 pixels the picture at `picture` of the shot
// shows best, sampled at the centre of each source pixel's area.
Match closest_frame(const Shot& shot, int left, int top, int width, int height,
                    const std::vector<std::vector<std::uint32_t>>& frames) {
    // Compares the shot with the frames in order and stops at the first perfect one. Frames with
    // equally many misses go to the earlier, as the test for a better one is strict.
    Match best;
    for (std::size_t k = 0; k < frames.size() && best.misses; ++k) {
        Match match{k + 1, 0};
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                // The half picks the middle of a source pixel, away from the edges where scaling
                // may round either way. In a picture 960 wide, source x 0 samples column 1 and x
                // 319 column 958. At 720 high, source y 199 samples row 718.
                const int sx = left + int((x + 0.5) * width / 320);
                const int sy = top + int((y + 0.5) * height / 200);
                // misses++ sits behind the &&, so it counts the differing pixels alone, and the
                // body runs for the first of them.
                if (shot.at(sx, sy) != (frames[k][std::size_t(y * 320 + x)] & 0xFFFFFF) &&
                    match.misses++ == 0)
                    match.first_x = x, match.first_y = y;
            }
        }
        if (match.misses < best.misses) best = match;
    }
    return best;
}

std::string describe(const Match& match) {
    return "closest is frame " + std::to_string(match.frame) + ", " + std::to_string(match.misses) +
           " source pixels differ, the first at x " + std::to_string(match.first_x) + " y " +
           std::to_string(match.first_y);
}

// Dot files are left out and the order is whatever readdir gives. A folder that does not exist yet
// counts as empty, so a test can poll it while the player is still to create it.
std::vector<std::string> files_in(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// Runs the player as a child process on one X server shared by the whole suite. launch() starts it
// and finds its window; key(), pause() and the grab functions work on that window; end_with_esc()
// or TearDown() ends the process. As the server outlives the tests, a player or a held key left
// behind would reach into the next one.
class PlayerWindow : public ::testing::Test {
   protected:
    static void SetUpTestSuite() { server_ = new XServer(screen_w, screen_h); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so the bodies can use display()
        // without checking it.
        if (!server_->display()) GTEST_SKIP() << "no Xvfb";
        // The process id keeps test programs running side by side from writing to the same file.
        // launch() truncates it, so it holds the output of the latest player.
        err_path_ = testing::TempDir() + "player_window_stderr_" + std::to_string(getpid());
    }

    // Starts the player and waits for its window.
    // The title names the board of the advert played; the built-in one's
    // unless told.
    void launch(const std::vector<std::string>& arguments = {},
                const std::vector<std::string>& environment = {}, const std::string& title = "phosphor bbs") {
        // Kept for pause(), which waits for this title with " (paused)" after it.
        title_ = title;
        const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Taken before the process exists, so time counted from here is a little longer than the
        // intro has really run. frames_so_far() relies on erring in that direction.
        started_ = Clock::now();
        std::vector<std::string> argv{PHOSPHOR_BINARY};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // PHOSPHOR_STATS makes the player print the frames_presented line that the pace and pause
        // tests read from stderr.
        std::vector<std::string> env{"DISPLAY=" + server_->name(), "PHOSPHOR_STATS=1"};
        env.insert(env.end(), environment.begin(), environment.end());
        pid_ = spawn(argv, env, open("/dev/null", O_WRONLY), err);
        close(err);
        const auto end = started_ + 5s;
        // Looks every 2 ms for up to five seconds from the start. The short step lets the tests
        // begin close to the window's first appearance.
        while (!(window_ = find_window(server_->display(), title.c_str())) && Clock::now() < end)
            std::this_thread::sleep_for(2ms);
        // A failed ASSERT leaves launch() but not the test that called it. A test that launches in
        // a loop wraps the call in ASSERT_NO_FATAL_FAILURE to stop there.
        ASSERT_NE(window_, 0u) << "no window named '" << title << "' appeared";
    }

    // A negative answer from wait_for means that the player is still running, so it is killed and
    // reaped here. end_with_esc() calls this as well, so it must stand being run twice. The pid_ >
    // 0 test matters: kill(-1, ...) would signal every process the user may signal.
    void TearDown() override {
        if (pid_ > 0 && wait_for(pid_, 0ms) < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    // Returns after the tool has finished, so calls in a row deliver their keys in that order. The
    // ASSERT ends this helper, not the calling test.
    void xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        const pid_t tool = spawn(argv, {"DISPLAY=" + server_->name()});
        ASSERT_EQ(wait_for(tool, 5000ms), 0) << "xdotool " << args[0];
    }

    // With --window, xdotool sends the event straight to that window, which therefore needs no
    // keyboard focus.
    void key(const std::string& keys) { xdotool({"key", "--window", std::to_string(window_), keys}); }

    // Waits up to `limit` for `done`; whether it came.
    template <typename Done>
    static bool wait_until(Done done, std::chrono::milliseconds limit = 3000ms) {
        // done is tried before the clock is looked at, so it runs at least once. A slow done can
        // overrun the limit by one round.
        const auto end = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // Asks the server afresh at each call, since the size changes on the way to full screen and
    // back.
    XWindowAttributes attributes() const {
        XWindowAttributes attributes{};
        XGetWindowAttributes(server_->display(), window_, &attributes);
        return attributes;
    }

    // The window's place on the screen and its size.
    struct Place {
        int x, y, width, height;
        bool operator==(const Place&) const = default;
    };
    // The x and y in the attributes are relative to the parent window. Translating the window's
    // own corner to the root gives its place on the screen, which grab() needs, whatever the
    // parent is.
    Place place() const {
        const XWindowAttributes now = attributes();
        int left = 0, top = 0;
        Window child = 0;
        XTranslateCoordinates(server_->display(), window_, DefaultRootWindow(server_->display()), 0, 0, &left,
                              &top, &child);
        return {left, top, now.width, now.height};
    }

    Shot grab_window() const {
        const Place at = place();
        return grab(server_->display(), at.x, at.y, at.width, at.height);
    }

    // Pauses the intro and waits for the title to say so and for the last
    // frame to reach the screen: two looks 100 ms apart that agree.
    void pause() {
        // Waiting for the title alone would not do: it can change while the last picture is still
        // on its way to the screen.
        key("Pause");
        ASSERT_TRUE(wait_until([&] { return title_of(server_->display(), window_) == title_ + " (paused)"; }))
            << "title " << title_of(server_->display(), window_);
        // last moves on with every round, so it is neighbouring looks that are compared. A frame
        // that arrives late costs another round, not the test.
        Shot last = grab_window();
        ASSERT_TRUE(wait_until([&] {
            std::this_thread::sleep_for(100ms);
            Shot now = grab_window();
            const bool same = now == last;
            last = std::move(now);
            return same;
        }));
    }

    // Every frame the intro can have shown by now, and some.
    std::vector<std::vector<std::uint32_t>> frames_so_far(
        const assets::Tables& advert = assets::tables_of_block(assets::builtin_block)) const {
        // 71 is just above the 70.086 frames a second of the VGA mode, and 20 more leave room at
        // the start. After 2 s this computes 162 frames where about 140 can have been shown.
        // Paused time counts too, which makes the list longer but not wrong.
        const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
        return expected_frames(std::uint64_t(seconds * 71 + 20), advert);
    }

    // Ends the player with Esc, held until the intro's once-a-frame poll
    // has seen it, and returns what the player printed.
    std::string end_with_esc() {
        // keydown is sent without --window and goes to whatever has the focus, so the player must
        // have it first.
        xdotool({"windowfocus", "--sync", std::to_string(window_)});
        xdotool({"keydown", "Escape"});
        const int code = wait_for(pid_, 3000ms);
        // Released even if the player did not end, or Esc would stay down on the shared server and
        // end the next player.
        xdotool({"keyup", "Escape"});
        EXPECT_EQ(code, 0);
        // An exit code means the process has been reaped and its number may be given out again, so
        // TearDown must not touch it. Without one pid_ stays, and TearDown kills the player.
        if (code >= 0) pid_ = -1;
        TearDown();
        // Read after the process is gone, so that the statistics printed at the end are in the
        // file.
        return read_file(err_path_);
    }

    // The window's icon (_NET_WM_ICON) is `expected`, pixel for pixel.
    void expect_icon(const drawing::RgbaImage& expected) {
        Display* display = server_->display();
        const Atom icon_atom = XInternAtom(display, "_NET_WM_ICON", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The length limit is counted in 32-bit units. 1 << 20 of them is far more than the 4098
        // that a 64 x 64 icon takes, so the property arrives in one piece.
        ASSERT_EQ(XGetWindowProperty(display, window_, icon_atom, 0, 1 << 20, False, XA_CARDINAL, &type,
                                     &format, &count, &after, &data),
                  Success);
        ASSERT_NE(data, nullptr) << "no icon";
        // 32-bit properties come as longs: width, height, then 0xAARRGGBB.
        const auto* words = reinterpret_cast<const unsigned long*>(data);
        // Must come before words[0] and words[1] are read.
        ASSERT_GE(count, 2u);
        EXPECT_EQ(words[0], unsigned(expected.width));
        EXPECT_EQ(words[1], unsigned(expected.height));
        // Four bytes make one pixel: 64 x 64 gives 16384 bytes, and 2 + 4096 words. This also
        // keeps the loop below within both arrays.
        ASSERT_EQ(count, 2 + expected.pixels.size() / 4);
        std::size_t differ = 0, first = 0;
        for (std::size_t i = 0; i < count - 2; ++i) {
            // The drawing keeps its bytes as red, green, blue, alpha, while the property wants
            // alpha on top. Opaque red, 255 0 0 255, becomes 0xFFFF0000.
            const std::uint8_t* rgba = expected.pixels.data() + 4 * i;
            const unsigned long argb = std::uint32_t(rgba[3]) << 24 | std::uint32_t(rgba[0]) << 16 |
                                       std::uint32_t(rgba[1]) << 8 | rgba[2];
            // Where a long has 64 bits, only the lower 32 belong to the property, so the rest is
            // masked off before comparing.
            if ((words[2 + i] & 0xFFFFFFFFu) != argb && differ++ == 0) first = i;
        }
        XFree(data);
        // Turns the word index back into a position: in an icon 64 wide, index 130 is x 2, y 2.
        EXPECT_EQ(differ, 0u) << "first at x " << first % std::size_t(expected.width) << " y "
                              << first / std::size_t(expected.width);
    }

    static XServer* server_;
    std::string err_path_;
    Clock::time_point started_;
    // -1 stands for no player to clean up. Whoever reaps the process has to set it back.
    pid_t pid_ = -1;
    Window window_ = 0;
    std::string title_;
};

XServer* PlayerWindow::server_ = nullptr;

TEST_F(PlayerWindow, ShowsTheIntrosFramesKeepsItsPaceAndEndsOnEsc) {
    launch();
    Display* display = server_->display();
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, window_, &attributes));
    // 85 % of 1080 is 918: three times 240 is 720 and fits, four times is 960 and does not.
    EXPECT_EQ(attributes.width, 960) << "three times 320 x 240 fits 85 % of 1920 x 1080";
    EXPECT_EQ(attributes.height, 720);

    // A screenshot of the window, a moment into the run.
    std::this_thread::sleep_for(700ms);
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(display, window_, DefaultRootWindow(display), 0, 0, &left, &top, &child);
    // The image starts at the window's corner, so the sampling below needs no offset for the
    // window's place.
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    // Taken after the grab, so the frames computed from it reach past the one in the picture.
    const double seconds_in = std::chrono::duration<double>(Clock::now() - started_).count();
    ASSERT_NE(image, nullptr);

    const auto frames = expected_frames(std::uint64_t(seconds_in * 71 + 20));
    // Keeps the frame with the fewest differing pixels and stops at a perfect one. Anything above
    // zero means that the window showed something the virtual PC did not compute, such as parts of
    // two frames.
    std::size_t best = 0, best_misses = SIZE_MAX;
    int first_x = -1, first_y = -1;
    for (std::size_t k = 0; k < frames.size() && best_misses; ++k) {
        std::size_t misses = 0;
        int fx = -1, fy = -1;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const int sx = int((x + 0.5) * attributes.width / 320);
                const int sy = int((y + 0.5) * attributes.height / 200);
                const std::uint32_t shown = std::uint32_t(XGetPixel(image, sx, sy)) & 0xFFFFFF;
                if (shown != (frames[k][std::size_t(y * 320 + x)] & 0xFFFFFF)) {
                    if (misses++ == 0) fx = x, fy = y;
                }
            }
        }
        if (misses < best_misses) best = k, best_misses = misses, first_x = fx, first_y = fy;
    }
    XDestroyImage(image);
    EXPECT_EQ(best_misses, 0u) << "closest is frame " << best + 1 << " of " << frames.size()
                               << "; first differing source pixel x " << first_x << " y " << first_y;

    // A key pressed and released is not Esc: the intro goes on.
    xdotool({"key", "--window", std::to_string(window_), "space"});
    // -1 is wait_for's answer for a process still running when the time is up.
    EXPECT_EQ(wait_for(pid_, 300ms), -1) << "the player ended on a key that is not Esc";

    // Let it run for over five seconds from its first frame, then hold Esc.
    std::this_thread::sleep_until(started_ + 6s);
    xdotool({"windowfocus", "--sync", std::to_string(window_)});
    // Taken before xdotool starts, so the 100 ms have to cover the tool's own run as well as the
    // player's end.
    const auto pressed = Clock::now();
    xdotool({"keydown", "Escape"});
    const int code = wait_for(pid_, 2000ms);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed);
    xdotool({"keyup", "Escape"});
    // Cleared before the checks below, which may leave the test early. TearDown then has no
    // process left to look for.
    pid_ = -1;
    EXPECT_EQ(code, 0);
    EXPECT_LE(took.count(), 100) << "from Esc to the end of the process";

    const std::string stats = read_file(err_path_);
    unsigned long long presented = 0;
    double seconds = 0;
    // Searched for by name, because stderr may hold other lines before it.
    const char* line = std::strstr(stats.c_str(), "frames_presented=");
    ASSERT_NE(line, nullptr) << stats;
    ASSERT_EQ(std::sscanf(line, "frames_presented=%llu seconds=%lf", &presented, &seconds), 2) << stats;
    // Over a shorter run, a frame more or less would weigh too much in the rate. The six seconds
    // from launch leave up to one second for starting.
    ASSERT_GE(seconds, 5.0) << stats;
    // The first frame starts the count, so n frames span n - 1 intervals. 421 frames in 5.99 s
    // give 420 / 5.99 * 5, about 350.6. The target of 350.4 is 70.08 frames a second, and 3.5
    // allows about one percent either way.
    const double per_five_seconds = double(presented - 1) / seconds * 5.0;
    EXPECT_NEAR(per_five_seconds, 350.4, 3.5) << stats;
}

// xdotool sends the press and the release back to back, far inside one
// frame: the keyboard must still hand the press to the next poll.
TEST_F(PlayerWindow, OneTapOfEscEndsThePlayerEveryTime) {
    // A frame lasts some 14 ms, and a tap may fall anywhere in it. Several runs give a press that
    // gets lost between two polls more chances to show.
    constexpr int runs = 10;
    for (int run = 0; run < runs; ++run) {
        ASSERT_NO_FATAL_FAILURE(launch()) << "run " << run;
        std::this_thread::sleep_for(150ms);
        xdotool({"windowfocus", "--sync", std::to_string(window_)});
        xdotool({"key", "Escape"});
        const int code = wait_for(pid_, 2000ms);
        // A player that missed the tap is ended here and not in TearDown, because the next
        // launch() looks for a window by title and could find the old one.
        if (code < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        EXPECT_EQ(code, 0) << "run " << run << ": the tap of Esc did not end the player";
    }
}

TEST_F(PlayerWindow, ClosingTheWindowEndsTheIntroAsEscDoes) {
    launch();
    Display* display = server_->display();
    std::this_thread::sleep_for(200ms);
    // The close request that a window manager sends when the user clicks the close button. The
    // test builds it by hand, as the server has no window manager to do so.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // In a WM_PROTOCOLS message the first long names the protocol and the second is a time stamp.
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With NoEventMask the event goes to the client that created the window, whichever events it
    // has selected.
    XSendEvent(display, window_, False, NoEventMask, &event);
    // Xlib buffers requests. Without the flush the message could still be here while wait_for runs
    // down its time.
    XFlush(display);
    const auto asked = Clock::now();
    const int code = wait_for(pid_, 2000ms);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
    pid_ = -1;
    EXPECT_EQ(code, 0);
    EXPECT_LE(took.count(), 100) << "from the close request to the end of the process";
}

TEST_F(PlayerWindow, PauseHoldsTheFrameAndTheIntroGoesOnWithoutSkippingOrCatchingUp) {
    launch();
    Display* display = server_->display();
    std::this_thread::sleep_for(500ms);
    pause();
    const Shot held = grab_window();
    // As long as the smallest paused_seconds accepted at the end, and about 49 frames at the
    // intro's rate.
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(grab_window() == held) << "the picture changed while paused";
    // A picture that holds still could still be a mix of two frames. A match without misses shows
    // that it is one whole frame.
    const Match match = closest_frame(held, 0, 0, held.width, held.height, frames_so_far());
    EXPECT_EQ(match.misses, 0u) << describe(match);

    // Alt+P starts the clock again, as Pause does.
    key("alt+p");
    ASSERT_TRUE(wait_until([&] { return title_of(display, window_) == title_; }))
        << title_of(display, window_);
    std::this_thread::sleep_for(1500ms);
    // The shot is compared with the one from before the pause, so the title changing back is not
    // enough.
    EXPECT_FALSE(grab_window() == held) << "the intro did not go on";
    const std::string stats = end_with_esc();

    // The frames presented are those of the time the clock ran: none were
    // skipped for the pause, and none were made up for after it.
    unsigned long long presented = 0;
    double seconds = 0, rate = 0, paused = 0;
    const char* line = std::strstr(stats.c_str(), "frames_presented=");
    ASSERT_NE(line, nullptr) << stats;
    ASSERT_EQ(std::sscanf(line, "frames_presented=%llu seconds=%lf rate=%lf", &presented, &seconds, &rate), 3)
        << stats;
    // Looked up by its own name, so fields between rate and paused_seconds do not matter.
    const char* paused_field = std::strstr(line, "paused_seconds=");
    ASSERT_NE(paused_field, nullptr) << stats;
    ASSERT_EQ(std::sscanf(paused_field, "paused_seconds=%lf", &paused), 1) << stats;
    EXPECT_GE(paused, 0.7) << stats;
    // With 3.0 s in all and 1.0 s paused, two seconds of intro are left, about 140 frames. The 8
    // allowed are well below the 49 or more that the pause would add if it were caught up on, or
    // take away if it were skipped.
    EXPECT_NEAR(double(presented - 1), (seconds - paused) * 70.086, 8) << stats;
}

TEST_F(PlayerWindow, F12SavesTheFrameOnScreenAsTheCapturesPngOfThatFrame) {
    const std::string pictures = testing::TempDir() + "player_pictures_" + std::to_string(getpid());
    const std::string captured = testing::TempDir() + "player_captured_" + std::to_string(getpid());
    launch({}, {"XDG_PICTURES_DIR=" + pictures});
    std::this_thread::sleep_for(400ms);
    // Paused, the frame saved is the one the test sees on the screen.
    pause();
    // Grabbed before F12 is pressed, so nothing that the key may change on the screen gets into
    // the comparison.
    const Shot shown = grab_window();
    key("F12");
    const std::string folder = pictures + "/phosphor";
    ASSERT_TRUE(wait_until([&] { return !files_in(folder).empty(); })) << "nothing in " << folder;
    const std::vector<std::string> names = files_in(folder);
    ASSERT_EQ(names.size(), 1u);
    unsigned long long frame = 0;
    char tail[8] = {};
    // Reads up to five digits and then up to four characters: phosphor-00042.png gives 42 and
    // ".png". tail has room for the four and the closing zero.
    ASSERT_EQ(std::sscanf(names[0].c_str(), "phosphor-%5llu%4s", &frame, tail), 2) << names[0];
    EXPECT_STREQ(tail, ".png") << names[0];
    const Match match = closest_frame(shown, 0, 0, shown.width, shown.height, frames_so_far());
    // Both numbers count from 1, so they can be compared as they are.
    EXPECT_EQ(match.frame, frame) << describe(match);
    EXPECT_EQ(match.misses, 0u) << describe(match);

    // The same frame again: a second file beside the first.
    key("F12");
    ASSERT_TRUE(wait_until([&] { return files_in(folder).size() == 2; })) << "no second file";
    end_with_esc();

    // The capture tool is run for as many frames as the number in the name, and the PNG bearing
    // that number is the one compared.
    const pid_t capture =
        spawn({PHOSPHOR_CAPTURE_BINARY, "--frames", std::to_string(frame), "--png", captured, "--quiet"}, {});
    ASSERT_EQ(wait_for(capture, 20000ms), 0);
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%05llu.png", frame);
    const std::string expected = read_file(captured + name);
    // read_file gives an empty string for a missing file, and two missing files would pass as
    // equal.
    ASSERT_FALSE(expected.empty());
    char first[40], second[40];
    std::snprintf(first, sizeof first, "/phosphor-%05llu.png", frame);
    std::snprintf(second, sizeof second, "/phosphor-%05llu-2.png", frame);
    EXPECT_TRUE(read_file(folder + first) == expected)
        << "the screenshot differs from phosphor-capture's PNG";
    EXPECT_TRUE(read_file(folder + second) == expected);
    // rmdir takes empty folders alone, so the files go first, and pictures goes after the phosphor
    // folder inside it.
    for (const std::string& dir : {folder, captured}) {
        for (const std::string& file : files_in(dir)) unlink((dir + "/" + file).c_str());
        rmdir(dir.c_str());
    }
    rmdir(pictures.c_str());
}

TEST_F(PlayerWindow, FullScreenWithoutAWindowManagerShowsTheWholePictureAndComesBack) {
    launch();
    std::this_thread::sleep_for(400ms);
    pause();
    const Place windowed = place();
    key("alt+Return");
    // The player has to take the whole screen by itself, since no window manager is there to
    // answer a request for full screen.
    ASSERT_TRUE(wait_until([&] {
        return place() == Place{0, 0, screen_w, screen_h};
    })) << "the window is "
        << place().width << " x " << place().height << " at " << place().x << ", " << place().y;
    // The window has its new size before the picture is drawn at that size, so the grab waits a
    // little.
    std::this_thread::sleep_for(200ms);
    // One list serves both comparisons: the intro stays paused, so the frame on the screen does
    // not move on.
    const auto frames = frames_so_far();
    // At 1080 high, a 4:3 picture is 1440 wide, which leaves (1920 - 1440) / 2 = 240 on either
    // side.
    const Shot screen = grab(server_->display(), 0, 0, screen_w, screen_h);
    // 4:3 in the middle of 16:9, black bars left and right.
    const Match full = closest_frame(screen, 240, 0, 1440, 1080, frames);
    EXPECT_EQ(full.misses, 0u) << describe(full);
    // The bars cover x 0 to 239 and 1680 to 1919, so both points lie well inside them.
    EXPECT_EQ(screen.at(100, 540), 0u);
    EXPECT_EQ(screen.at(1820, 540), 0u);

    key("F11");
    ASSERT_TRUE(wait_until([&] { return place() == windowed; }))
        << "the window is " << place().width << " x " << place().height << " at " << place().x << ", "
        << place().y;
    std::this_thread::sleep_for(200ms);
    const Shot back = grab_window();
    const Match again = closest_frame(back, 0, 0, back.width, back.height, frames);
    EXPECT_EQ(again.misses, 0u) << describe(again);
    // Going to full screen and back must not let the clock run: the same frame is still held.
    EXPECT_EQ(again.frame, full.frame);
    end_with_esc();
}

TEST_F(PlayerWindow, OptionsSizeTheWindowAndIntegerScalingDrawsEveryPixelAsAWholeBlock) {
    struct Case {
        std::vector<std::string> arguments;
        int width, height;
    };
    // Scale 2 counts from 320 x 240, the size at the monitor's 4:3 shape, and so gives 640 x 480
    // rather than 640 x 400.
    for (const Case& c : {Case{{"--scale", "2"}, 640, 480}, Case{{"--window", "1000x750"}, 1000, 750},
                          Case{{"--fullscreen"}, screen_w, screen_h}}) {
        launch(c.arguments);
        // The window can be seen before it has its final size, so the size is waited for.
        EXPECT_TRUE(wait_until([&] { return place().width == c.width && place().height == c.height; }))
            << c.arguments[0] << ": " << place().width << " x " << place().height;
        end_with_esc();
    }

    // Three across and three down in a 960 x 720 window, between bars above
    // and below: each source pixel a 3 x 3 block of one colour.
    launch({"--integer", "--scale=3"});
    std::this_thread::sleep_for(400ms);
    pause();
    const Shot shot = grab_window();
    ASSERT_EQ(shot.width, 960);
    ASSERT_EQ(shot.height, 720);
    // Three times 200 rows is 600 of the 720, leaving bars of 60 above and below. The picture
    // therefore starts at y 60.
    const Match match = closest_frame(shot, 0, 60, 960, 600, frames_so_far());
    EXPECT_EQ(match.misses, 0u) << describe(match);
    int mixed = 0;
    // i runs through the nine pixels of a block, i % 3 across and i / 3 down: i = 5 is column 2,
    // row 1. Each is compared with the block's upper left pixel, so uneven or blended scaling
    // shows even where the centres match.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            for (int i = 0; i < 9; ++i)
                if (shot.at(3 * x + i % 3, 60 + 3 * y + i / 3) != shot.at(3 * x, 60 + 3 * y)) ++mixed;
    EXPECT_EQ(mixed, 0) << "output pixels unlike the rest of their block";
    // Rows 30 and 690 are the middles of the two bars, 0 to 59 and 660 to 719.
    EXPECT_EQ(shot.at(480, 30), 0u);
    EXPECT_EQ(shot.at(480, 690), 0u);
    end_with_esc();
}

TEST_F(PlayerWindow, TheWindowsIconIsTheDesktopIconsDrawingOfTheLogo) {
    launch();
    expect_icon(drawing::render_icon(64));
    end_with_esc();
}

TEST_F(PlayerWindow, PlaysTheAdvertOfAFileGivenOnTheCommandLine) {
    // The built-in advert with other colours for the lettering, as a
    // .advert file; the player itself, whose data carries the built-in
    // block; and the DOS program, which carries it packed.
    const assets::Tables builtin = assets::tables_of_block(assets::builtin_block);
    std::uint8_t palette[platform::dac_bytes];
    std::memcpy(palette, builtin.palette, sizeof palette);
    // An entry is three bytes, red, green and blue, and the + 1 picks green: entry 8 changes byte
    // 25 and entry 13 byte 40. 31 is about half of the DAC's 63.
    for (int entry = 8; entry <= 13; ++entry) palette[3 * entry + 1] = 31;
    // ... and another board's name, which the window's title gives.
    std::uint8_t scroll_text[assets::scroll_text_bytes];
    std::memcpy(scroll_text, builtin.scroll_text, sizeof scroll_text);
    std::uint8_t board_line[assets::line_positions];
    assets::Diagnostic diagnostic;
    assets::Faults faults(&diagnostic, 1);
    // 10 is the length of "kettle bbs". On failure the rule stored in diagnostic says why the line
    // was refused.
    ASSERT_TRUE(assets::place_message_line("kettle bbs", 10, board_line, faults)) << diagnostic.rule;
    // Line 2 of page 1: bytes 20-38, after line 1 and its ";".
    std::memcpy(scroll_text + assets::line_bytes, board_line, sizeof board_line);
    // Shares the picture and window with the built-in advert, so the colours and the text are what
    // tells the two apart.
    const assets::Tables other{1, builtin.picture, palette, builtin.window, scroll_text};
    static std::uint8_t block[assets::advert_slot_bytes];
    // The block may be shorter than its slot. The size returned here is what goes into the file.
    const std::size_t size = assets::write_block(other, block);
    const std::string path = testing::TempDir() + "player_other_" + std::to_string(getpid()) + ".advert";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(block), std::streamsize(size));

    const struct {
        std::string file;
        assets::Tables advert;
        std::string title;
    } cases[] = {
        {path, other, "kettle bbs"},
        {PHOSPHOR_BINARY, builtin, "phosphor bbs"},
#if defined(PHOSPHOR_DOS_COM)
        {PHOSPHOR_DOS_COM, builtin, "phosphor bbs"},
#endif
    };
    // launch() finds the window by c.title, so a player that shows another board's name fails
    // there. The icon and the frames are then computed from c.advert, which checks that the file
    // was really the one played.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_NO_FATAL_FAILURE(launch({c.file}, {}, c.title));
        // Its icon is its own logo's, in its own colours.
        expect_icon(drawing::render_icon(64, c.advert));
        std::this_thread::sleep_for(400ms);
        pause();
        const Shot shot = grab_window();
        const Match match = closest_frame(shot, 0, 0, shot.width, shot.height, frames_so_far(c.advert));
        EXPECT_EQ(match.misses, 0u) << c.file << ": " << describe(match);
        end_with_esc();
    }
    unlink(path.c_str());
}

// Runs the real binary with stdout and stderr sent to separate files and checks the exit code, how
// each text starts and how many lines of complaint there are. Starts are compared instead of whole
// texts, so the usage text can change without touching this test.
TEST(PlayerCommandLine, AnswersHelpAndVersionAndRefusesABadOneWithExitCodeTwo) {
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string out_starts;
        std::string err_starts;
        long err_lines;
    };
    const std::vector<Case> cases = {
        {{"--version"}, 0, "phosphor " PHOSPHOR_VERSION "\n", "", 0},
        {{"--help"}, 0, "usage: phosphor ", "", 0},
        {{"--fast"}, 2, "", "phosphor: unknown option '--fast'\nusage: phosphor ", 3},
        {{"--scale", "0"}, 2, "", "phosphor: scale '0' is not a whole number from 1 to 16\nusage: ", 3},
        // An advert file is read whole before a window opens.
        {{"/nonexistent/board.advert"},
         2,
         "",
         "phosphor: /nonexistent/board.advert: cannot read: No such file or directory\n",
         1},
        {{"/dev/null"}, 2, "", "phosphor: /dev/null: no advert block\n", 1},
    };
    for (const Case& c : cases) {
        const std::string out_path = testing::TempDir() + "player_cli_out_" + std::to_string(getpid());
        const std::string err_path = testing::TempDir() + "player_cli_err_" + std::to_string(getpid());
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> argv{PHOSPHOR_BINARY};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // No display: none of these may need one.
        const pid_t pid = spawn(argv, {"DISPLAY=:9999"}, out, err);
        close(out);
        close(err);
        EXPECT_EQ(wait_for(pid, 10000ms), c.code) << c.arguments[0];
        const std::string said = read_file(out_path), complained = read_file(err_path);
        // rfind from position 0 can match at the very start alone, which makes it a test for a
        // prefix. An empty prefix matches whatever was printed.
        EXPECT_EQ(said.rfind(c.out_starts, 0), 0u) << said;
        EXPECT_EQ(complained.rfind(c.err_starts, 0), 0u) << complained;
        // Catches extra lines on stderr, which the prefix would let through.
        EXPECT_EQ(std::count(complained.begin(), complained.end(), '\n'), c.err_lines) << complained;
        unlink(out_path.c_str());
        unlink(err_path.c_str());
    }
}

// Without a display the player's own line is all that stderr gets, also
// when the drivers SDL tries in turn would have complained first (libwayland
// does when XDG_RUNTIME_DIR is unset).
TEST(PlayerWithoutDisplay, SaysOnlyThatItCannotOpenAWindowAndExitsWithCodeOne) {
    // The first round names a runtime directory that does not exist, the second has the variable
    // unset.
    for (const char* runtime_dir : {"/nonexistent", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(std::string("XDG_RUNTIME_DIR ") + (runtime_dir ? runtime_dir : "unset"));
        const std::string err_path = testing::TempDir() + "player_no_display_" + std::to_string(getpid());
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // No X display and no Wayland socket to fall back on.
        const pid_t pid = fork();
        // Forks by hand because the variables have to be gone from the child's environment, not
        // set to some other value.
        if (pid == 0) {
            dup2(err, 2);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
            if (runtime_dir)
                setenv("XDG_RUNTIME_DIR", runtime_dir, 1);
            else
                unsetenv("XDG_RUNTIME_DIR");
            // execl returns only when it fails. _exit then ends the child without running the test
            // program's exit handlers or flushing its copied buffers, and 127 cannot be mistaken
            // for the expected 1.
            execl(PHOSPHOR_BINARY, PHOSPHOR_BINARY, nullptr);
            _exit(127);
        }
        close(err);
        const int code = wait_for(pid, 10000ms);
        // A player still running after ten seconds is killed and reaped here, as this test has no
        // fixture to do it.
        if (code < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        const std::string said = read_file(err_path);
        EXPECT_EQ(code, 1) << said;
        EXPECT_EQ(said.rfind("phosphor: cannot open a window: ", 0), 0u) << said;
        // One line break in all, and the check below puts it at the very end: together they allow
        // exactly one complete line.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_TRUE(!said.empty() && said.back() == '\n') << said;
    }
}

}  // namespace
