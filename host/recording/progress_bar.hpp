// The progress of a long run on a terminal, for every program that records.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace recording {

// A bar on one terminal line, redrawn ten times a second: the frames the
// intro has reached, then the frames ffmpeg has encoded.
class ProgressBar {
   public:
    explicit ProgressBar(std::ostream& err) : err_(err) {}
    ~ProgressBar() { clear(); }

    // "what done/total [####    ] P%" and, when there is one, the note.
    void show(const char* what, std::uint64_t done, std::uint64_t total, const std::string& note = {}) {
        const auto now = std::chrono::steady_clock::now();
        if (drawn_ && now - shown_ < std::chrono::milliseconds(100) && done != total) return;
        shown_ = now;
        drawn_ = true;
        constexpr int cells = 40;
        if (total == 0) total = 1;
        if (done > total) done = total;
        const int filled = static_cast<int>(done * cells / total);
        err_ << "\r\033[K" << what << ' ' << done << '/' << total << " ["
             << std::string(std::size_t(filled), '#') << std::string(std::size_t(cells - filled), ' ') << "] "
             << done * 100 / total << '%' << note << std::flush;
    }

    void clear() {
        if (drawn_) err_ << "\r\033[K" << std::flush;
        drawn_ = false;
    }

   private:
    std::ostream& err_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point shown_{};
};

}  // namespace recording
