// A message's lines as text, for the texts made from it (FILE_ID.DIZ, the
// page's words, the archive's date).
#pragma once

#include <cstdint>
#include <string>

#include "assets/layout.hpp"

namespace advert {

// Line `line` (0-5) of page `page` (0-3) without the spaces around it.
inline std::string message_line(const std::uint8_t* scroll_text, int page, int line) {
    const char* bytes =
        reinterpret_cast<const char*>(scroll_text) + page * assets::page_bytes + line * assets::line_bytes;
    int first = 0, end = assets::line_positions;
    while (first < end && bytes[first] == ' ') ++first;
    while (end > first && bytes[end - 1] == ' ') --end;
    return std::string(bytes + first, std::size_t(end - first));
}

}  // namespace advert
