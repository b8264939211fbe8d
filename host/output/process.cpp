#include "host/output/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace output {

namespace {

constexpr int termination_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

volatile sig_atomic_t arrived = 0;

extern "C" void note_signal(int signal) {
    if (arrived == 0) arrived = signal;
}

sigset_t termination_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : termination_signals) sigaddset(&set, signal);
    return set;
}

}  // namespace

void open_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void catch_termination_signals() {
    for (const int signal : termination_signals) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = note_signal;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: a write blocked on a pipe or a wait for ffmpeg
        // returns EINTR, and the work sees the signal at once.
        action.sa_flags = 0;
        ::sigaction(signal, &action, nullptr);
    }
}

int termination_signal() { return arrived; }

void stop_if_signalled() {
    if (arrived != 0) throw interrupted();
}

void die_of(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

SignalsHeld::SignalsHeld() {
    const sigset_t set = termination_set();
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

SignalsHeld::~SignalsHeld() {
    const sigset_t set = termination_set();
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

ssize_t write_to_child(int fd, const void* data, std::size_t size) {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &pipe_only, &before);
    sigset_t pending;
    sigpending(&pending);
    const bool already_pending = sigismember(&pending, SIGPIPE) == 1;
    const ssize_t written = ::write(fd, data, size);
    const int error = errno;
    // A reader that goes away raises SIGPIPE for this write, whether it
    // fails or a part of it was taken first: taken here, so that it is never
    // delivered. One that another process sent is raised again.
    if (!already_pending && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
        const timespec now{0, 0};
        siginfo_t taken{};
        int got;
        while ((got = ::sigtimedwait(&pipe_only, &taken, &now)) < 0 && errno == EINTR) {
        }
        if (got == SIGPIPE && taken.si_pid != ::getpid()) ::raise(SIGPIPE);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return written;
}

}  // namespace output
