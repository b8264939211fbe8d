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

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/scan_out.hpp"
#include "platform/virtual_pc/machine.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int screen_w = 1920;
constexpr int screen_h = 1080;

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int out_fd = -1,
            int err_fd = -1, int keep_fd = -1) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (out_fd >= 0) dup2(out_fd, 1);
    if (err_fd >= 0) dup2(err_fd, 2);
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keep_fd) close(fd);
    for (const std::string& setting : env) putenv(strdup(setting.c_str()));
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Waits for the child up to `limit`; its exit code, or -1 while it runs on.
int wait_for(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (Clock::now() > end) return -1;
        std::this_thread::sleep_for(1ms);
    }
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One X server for the whole suite, on a display number it picks itself.
class XServer {
public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                      std::to_string(screen_w) + "x" + std::to_string(screen_h) + "x24", "-nolisten", "tcp"},
                     {}, -1, open("/dev/null", O_WRONLY), fds[1]);
        close(fds[1]);
        char buffer[16] = {};
        const ssize_t got = read(fds[0], buffer, sizeof buffer - 1);
        close(fds[0]);
        // Built with append: GCC 12 at -O3 warns falsely
        // (-Wrestrict) about ":" + std::string.
        if (got > 0) name_ = std::string(":").append(buffer, std::strcspn(buffer, "\n"));
        if (!name_.empty()) display_ = XOpenDisplay(name_.c_str());
    }
    ~XServer() {
        if (display_) XCloseDisplay(display_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Display* display() const { return display_; }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

Window find_window(Display* display, const char* title) {
    Window root_return, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (XFetchName(display, children[i], &name) && name) {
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
std::vector<std::vector<std::uint32_t>> expected_frames(std::uint64_t count) {
    struct Recorder : platform::virtual_pc::Observer {
        platform::virtual_pc::Machine& machine;
        std::uint64_t count;
        std::vector<std::vector<std::uint32_t>> frames;
        Recorder(platform::virtual_pc::Machine& m, std::uint64_t n) : machine(m), count(n) {}
        void called(platform::virtual_pc::Service service, std::uint32_t, bool) override {
            if (service != platform::virtual_pc::Service::copy_to_video_memory) return;
            auto scan_out = std::make_unique<platform::sdl::ScanOut>();
            std::memcpy(scan_out->vram, machine.video_memory(), platform::screen_bytes);
            std::memcpy(scan_out->dac, machine.dac(), platform::dac_bytes);
            frames.emplace_back(platform::screen_bytes);
            platform::sdl::scan_out_to_argb(*scan_out, frames.back().data());
        }
        void before_keyboard_read(std::uint64_t poll) override {
            if (poll + 1 >= count) machine.receive_scan_code(platform::pc::esc_make_code);
        }
    };
    platform::virtual_pc::Machine machine;
    Recorder recorder(machine, count);
    machine.set_observer(&recorder);
    platform::virtual_pc::run_intro(machine);
    return std::move(recorder.frames);
}

class PlayerWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new XServer; }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        if (!server_->display()) GTEST_SKIP() << "no Xvfb";
        err_path_ = testing::TempDir() + "player_window_stderr_" + std::to_string(getpid());
    }

    // Starts the player and waits for its window.
    void launch() {
        const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        started_ = Clock::now();
        pid_ = spawn({PHOSPHOR_BINARY}, {"DISPLAY=" + server_->name(), "PHOSPHOR_STATS=1"}, open("/dev/null", O_WRONLY),
                     err);
        close(err);
        const auto end = started_ + 5s;
        while (!(window_ = find_window(server_->display(), "Phosphor")) && Clock::now() < end)
            std::this_thread::sleep_for(2ms);
        ASSERT_NE(window_, 0u) << "no window named Phosphor appeared";
    }

    void TearDown() override {
        if (pid_ > 0 && wait_for(pid_, 0ms) < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    void xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        const pid_t tool = spawn(argv, {"DISPLAY=" + server_->name()});
        ASSERT_EQ(wait_for(tool, 5000ms), 0) << "xdotool " << args[0];
    }

    static XServer* server_;
    std::string err_path_;
    Clock::time_point started_;
    pid_t pid_ = -1;
    Window window_ = 0;
};

XServer* PlayerWindow::server_ = nullptr;

TEST_F(PlayerWindow, ShowsTheIntrosFramesKeepsItsPaceAndEndsOnEsc) {
    launch();
    Display* display = server_->display();
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, window_, &attributes));
    EXPECT_EQ(attributes.width, 960) << "three times 320 x 240 fits 85 % of 1920 x 1080";
    EXPECT_EQ(attributes.height, 720);

    // A screenshot of the window, a moment into the run.
    std::this_thread::sleep_for(700ms);
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(display, window_, DefaultRootWindow(display), 0, 0, &left, &top, &child);
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    const double seconds_in = std::chrono::duration<double>(Clock::now() - started_).count();
    ASSERT_NE(image, nullptr);

    const auto frames = expected_frames(std::uint64_t(seconds_in * 71 + 20));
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
    EXPECT_EQ(wait_for(pid_, 300ms), -1) << "the player ended on a key that is not Esc";

    // Let it run for over five seconds from its first frame, then hold Esc.
    std::this_thread::sleep_until(started_ + 6s);
    xdotool({"windowfocus", "--sync", std::to_string(window_)});
    const auto pressed = Clock::now();
    xdotool({"keydown", "Escape"});
    const int code = wait_for(pid_, 2000ms);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed);
    xdotool({"keyup", "Escape"});
    pid_ = -1;
    EXPECT_EQ(code, 0);
    EXPECT_LE(took.count(), 100) << "from Esc to the end of the process";

    const std::string stats = read_file(err_path_);
    unsigned long long presented = 0;
    double seconds = 0;
    const char* line = std::strstr(stats.c_str(), "frames_presented=");
    ASSERT_NE(line, nullptr) << stats;
    ASSERT_EQ(std::sscanf(line, "frames_presented=%llu seconds=%lf", &presented, &seconds), 2) << stats;
    ASSERT_GE(seconds, 5.0) << stats;
    const double per_five_seconds = double(presented - 1) / seconds * 5.0;
    EXPECT_NEAR(per_five_seconds, 350.4, 3.5) << stats;
}

// xdotool sends the press and the release back to back, far inside one
// frame: the keyboard must still hand the press to the next poll.
TEST_F(PlayerWindow, OneTapOfEscEndsThePlayerEveryTime) {
    constexpr int runs = 10;
    for (int run = 0; run < runs; ++run) {
        ASSERT_NO_FATAL_FAILURE(launch()) << "run " << run;
        std::this_thread::sleep_for(150ms);
        xdotool({"windowfocus", "--sync", std::to_string(window_)});
        xdotool({"key", "Escape"});
        const int code = wait_for(pid_, 2000ms);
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
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window_, False, NoEventMask, &event);
    XFlush(display);
    const auto asked = Clock::now();
    const int code = wait_for(pid_, 2000ms);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
    pid_ = -1;
    EXPECT_EQ(code, 0);
    EXPECT_LE(took.count(), 100) << "from the close request to the end of the process";
}

// Without a display the player's own line is all that stderr gets, also
// when the drivers SDL tries in turn would have complained first (libwayland
// does when XDG_RUNTIME_DIR is unset).
TEST(PlayerWithoutDisplay, SaysOnlyThatItCannotOpenAWindowAndExitsWithCodeOne) {
    for (const char* runtime_dir : {"/nonexistent", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(std::string("XDG_RUNTIME_DIR ") + (runtime_dir ? runtime_dir : "unset"));
        const std::string err_path = testing::TempDir() + "player_no_display_" + std::to_string(getpid());
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // No X display and no Wayland socket to fall back on.
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(err, 2);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
            if (runtime_dir)
                setenv("XDG_RUNTIME_DIR", runtime_dir, 1);
            else
                unsetenv("XDG_RUNTIME_DIR");
            execl(PHOSPHOR_BINARY, PHOSPHOR_BINARY, nullptr);
            _exit(127);
        }
        close(err);
        const int code = wait_for(pid, 10000ms);
        if (code < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        const std::string said = read_file(err_path);
        EXPECT_EQ(code, 1) << said;
        EXPECT_EQ(said.rfind("phosphor: cannot open a window: ", 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_TRUE(!said.empty() && said.back() == '\n') << said;
    }
}

}  // namespace
