// The message the text window types: four pages of six lines of 20 bytes,
// 19 character positions and ';', each page followed by DBh, the last one by
// '+' instead.
#pragma once

#include <array>
#include <cstdint>

namespace assets {

inline constexpr int scroll_text_bytes = 484;
inline constexpr int message_pages = 4;
inline constexpr int page_lines = 6;
inline constexpr int line_positions = 19;   // then ';'
inline constexpr int shown_positions = 17;  // positions 17 and 18 lie outside the window

}  // namespace assets
