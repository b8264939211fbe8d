// Programs run as a user runs them, on an X server of their own: a child
// process started with its descriptors and environment, waited for with a
// limit, and a private Xvfb to show windows on.
#pragma once

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// Starts argv[0] (looked up on the PATH) with `env` added to the
// environment, its standard output and error on the descriptors given (or
// the test's own), every other descriptor closed but `keep_fd`.
inline pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int out_fd = -1,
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
inline int wait_for(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() > end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A private X server (Xvfb) of one screen of width x height, on a display
// number it picks itself; gone with the object.
class XServer {
   public:
    XServer(int width, int height) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                      std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
                     {}, -1, open("/dev/null", O_WRONLY), fds[1]);
        close(fds[1]);
        // The server writes the number and the line feed one after the
        // other; it dies if the pipe is gone before the line feed.
        std::string number;
        char c = 0;
        while (number.size() < 16) {
            const ssize_t got = read(fds[0], &c, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        // Built with append: GCC 12 at -O3 warns falsely (-Wrestrict)
        // about ":" + std::string.
        if (c == '\n' && !number.empty()) name_ = std::string(":").append(number);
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

}  // namespace testing_support
