// A message's lines as text, for the texts made from it (FILE_ID.DIZ, the
// page's words, the archive's date).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/layout.hpp"

namespace advert {

// One line of 19 positions without the spaces around it.
inline std::string trimmed_line(const std::uint8_t* line) {
    const char* bytes = reinterpret_cast<const char*>(line);
    int first = 0, end = assets::line_positions;
    while (first < end && bytes[first] == ' ') ++first;
    while (end > first && bytes[end - 1] == ' ') --end;
    return std::string(bytes + first, std::size_t(end - first));
}

// The lines of a message that keeps the rules, page by page, each without
// the spaces around it: a line is 20 bytes, and a page ends where its end
// byte stands in place of its next line's first.
inline std::vector<std::vector<std::string>> message_pages(const std::uint8_t* message) {
    std::vector<std::vector<std::string>> pages(1);
    const std::uint8_t* at = message;
    while (pages.size() <= std::size_t(assets::most_pages)) {
        if (*at == assets::end_of_message) break;
        if (*at == assets::end_of_page || pages.back().size() == std::size_t(assets::page_lines)) {
            pages.emplace_back();
            ++at;
            continue;
        }
        pages.back().push_back(trimmed_line(at));
        at += assets::line_bytes;
    }
    return pages;
}

}  // namespace advert
