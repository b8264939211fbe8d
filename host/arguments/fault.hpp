// What stops a host program, said one way by all of them: one line and an
// exit code. The core's faults (assets::Diagnostic, assets::BlockError) are
// fixed buffers, for a core without a heap; they become a Fault here, at the
// seam, and nowhere else.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/rules.hpp"
#include "host/arguments/shown.hpp"

namespace arguments {

inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;  // the system failed the work: a file not written, a program missing
inline constexpr int exit_usage = 2;    // a bad command line, or an input that cannot be used: nothing made
// Stopped by termination signal N, with nothing left behind.
constexpr int interrupted_exit(int signal) { return 128 + signal; }

class Fault : public std::runtime_error {
   public:
    enum class Kind {
        usage,    // a bad command line: exit 2, and the program's usage after the line
        refusal,  // an input that cannot be used (nothing was made): exit 2
        failure,  // a failure while working: exit 1
    };

    // `placed`: the line begins with the file and the place in it that it
    // names, as a compiler's does, and is printed without the program's name.
    Fault(Kind kind, const std::string& line, bool placed = false)
        : std::runtime_error(line), kind_(kind), placed_(placed), lines_{line} {}
    // Several lines at once, each its own fault of the same kind (every
    // broken rule of an input): what() is the first.
    Fault(Kind kind, const std::vector<std::string>& lines, bool placed)
        : std::runtime_error(lines.empty() ? std::string() : lines.front()),
          kind_(kind),
          placed_(placed),
          lines_(lines) {}

    Kind kind() const { return kind_; }
    bool placed() const { return placed_; }
    int exit_code() const { return kind_ == Kind::failure ? exit_failure : exit_usage; }
    // Every line, the first being what().
    const std::vector<std::string>& lines() const { return lines_; }

   private:
    Kind kind_;
    bool placed_;
    std::vector<std::string> lines_;
};

inline Fault usage_fault(const std::string& line) { return Fault(Fault::Kind::usage, line); }
inline Fault refusal(const std::string& line) { return Fault(Fault::Kind::refusal, line); }
// A refusal whose line begins with the place it names: "FILE: ...".
inline Fault placed_refusal(const std::string& line) { return Fault(Fault::Kind::refusal, line, true); }
// Refusals of that kind, a line each.
inline Fault placed_refusals(const std::vector<std::string>& lines) {
    return Fault(Fault::Kind::refusal, lines, true);
}
inline Fault failure(const std::string& line) { return Fault(Fault::Kind::failure, line); }

// A rule of the advert broken in `file`, in the words and at the place
// assets::format_diagnostic gives: "FILE:LINE:COLUMN: RULE".
inline Fault broken_rule(const std::string& file, const assets::Diagnostic& diagnostic) {
    char line[512];
    assets::format_diagnostic(file.c_str(), diagnostic, line, sizeof line);
    return placed_refusal(line);
}

// "PROGRAM: LINE" on err (the line alone when it is placed) for each of
// its lines, as one line whatever bytes it quotes (shown()), then the usage
// for a fault of the command line. Returns the fault's exit code.
inline int report(std::ostream& err, const char* program, const Fault& fault, const char* usage = nullptr) {
    for (const std::string& line : fault.lines()) {
        if (!fault.placed()) err << program << ": ";
        err << shown(line) << '\n';
    }
    if (fault.kind() == Fault::Kind::usage && usage) err << usage << '\n';
    err << std::flush;
    return fault.exit_code();
}

}  // namespace arguments
