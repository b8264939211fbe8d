#include "host/advert/file_id.hpp"

#include <vector>

#include "assets/rules.hpp"

namespace advert {

namespace {

using assets::line_bytes;
using assets::line_positions;
static_assert(assets::page_lines <= diz_lines && assets::shown_positions <= diz_columns, "a first page always fits");

}  // namespace

std::string file_id_diz(const std::uint8_t* scroll_text) {
    std::vector<std::string> lines;
    const assets::MessageShape shape = assets::message_shape(scroll_text, assets::page_bytes);
    for (int j = 0; j < shape.lines[0]; ++j) {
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
