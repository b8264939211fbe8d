// The faults of an advert's inputs as the tools print them: a line each,
// the file and the place first, up to assets::faults_listed of them, then
// how many more there are. Host only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "assets/rules.hpp"

namespace advert {

class FaultLines {
   public:
    // Where the next check puts its faults.
    assets::Faults& faults() { return faults_; }

    // The faults found since the last take, each made a line by
    // `line(diagnostic)` (a copy the call may change).
    template <typename Line>
    void take_as(Line line) {
        for (int i = 0; i < faults_.kept(); ++i) lines_.push_back(line(faults_[i]));
        more_ += std::size_t(faults_.count() - faults_.kept());
        faults_ = assets::Faults(kept_, assets::faults_listed);
    }
    // The same, each line the fault in `file`; a fault placed in the
    // message's bytes goes to the line of the text it came from.
    void take(const std::string& file, const assets::MessageOrigins* origins = nullptr) {
        take_as([&](assets::Diagnostic diagnostic) {
            if (origins) assets::place_in_text(*origins, diagnostic);
            return line_of(file, diagnostic);
        });
    }

    bool empty() const { return lines_.empty() && more_ == 0; }

    // The lines, up to assets::faults_listed, then one saying how many
    // more there are.
    std::vector<std::string> lines() const {
        const std::size_t shown = std::min<std::size_t>(lines_.size(), assets::faults_listed);
        std::vector<std::string> lines(lines_.begin(), lines_.begin() + std::ptrdiff_t(shown));
        const std::size_t more = lines_.size() - shown + more_;
        if (more > 0)
            lines.push_back(std::string("and ")
                                .append(std::to_string(more))
                                .append(more == 1 ? " more fault" : " more faults"));
        return lines;
    }

    // One fault of `file`, as it is printed.
    static std::string line_of(const std::string& file, const assets::Diagnostic& diagnostic) {
        char line[512];
        assets::format_diagnostic(file.c_str(), diagnostic, line, sizeof line);
        return line;
    }

   private:
    assets::Diagnostic kept_[assets::faults_listed];
    assets::Faults faults_{kept_, assets::faults_listed};
    std::vector<std::string> lines_;
    std::size_t more_ = 0;
};

}  // namespace advert
