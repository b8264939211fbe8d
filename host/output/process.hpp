// What the process takes from its surroundings: the standard descriptors it
// was started with, and the signals that ask it to stop.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "host/arguments/fault.hpp"

namespace output {

// Opens /dev/null on any of descriptors 0 to 2 that is closed, so that no
// file opened later takes the place of standard output. Output and error are
// opened for reading only: writing to them fails as it would if closed.
void open_standard_descriptors();

// From now on SIGINT, SIGTERM, SIGHUP and SIGPIPE only note their arrival
// (one the parent ignored stays ignored); the work checks termination_signal()
// and stops at once, removing its temporary files and its encoder.
void catch_termination_signals();

// The first of those signals that arrived, or 0.
int termination_signal();

// Thrown where the work notices a termination signal.
inline arguments::Fault interrupted() { return arguments::failure("interrupted by a signal"); }

// Throws interrupted() once a termination signal has arrived.
void stop_if_signalled();

// Ends the process as the signal would have: its default action, raised again.
[[noreturn]] void die_of(int signal);

// Holds the termination signals back for its lifetime: renaming finished
// outputs into place is not cut in half.
class SignalsHeld {
   public:
    SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    ~SignalsHeld();
};

// write(2) to a pipe of this process's own making: a reader that went away
// is an EPIPE for the caller, not a request to stop.
ssize_t write_to_child(int fd, const void* data, std::size_t size);

}  // namespace output
