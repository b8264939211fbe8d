#include "host/advert/file_id.hpp"

#include <vector>

namespace advert {

namespace {

// The first page: six lines of 20 bytes, 19 positions and ';'.
constexpr int page_lines = 6;
constexpr int line_bytes = 20;
constexpr int line_positions = 19;
constexpr int shown_positions = 17;
static_assert(page_lines <= diz_lines && shown_positions <= diz_columns, "a first page always fits");

}  // namespace

std::string file_id_diz(const std::uint8_t* scroll_text) {
    std::vector<std::string> lines;
    for (int j = 0; j < page_lines; ++j) {
        const std::uint8_t* line = scroll_text + j * line_bytes;
        int first = 0, end = line_positions;
        while (first < end && line[first] == ' ') ++first;
        while (end > first && line[end - 1] == ' ') --end;
        std::string text(reinterpret_cast<const char*>(line) + first, std::size_t(end - first));
        const bool blank = text.empty();
        if (blank && (lines.empty() || lines.back().empty())) continue;
        lines.push_back(text);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string diz;
    for (const std::string& line : lines) diz += line + "\r\n";
    return diz;
}

}  // namespace advert
