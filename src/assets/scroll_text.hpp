// The message the text window types: four pages of six lines of 20 bytes,
// 19 character positions and ';', each page followed by DBh, the last one by
// '+' instead.
#pragma once

#include <array>
#include <cstdint>

namespace assets {

inline constexpr int scroll_text_bytes = 484;

// Generated at build time from scroll_text.txt beside this header.
extern const std::array<std::uint8_t, scroll_text_bytes> scroll_text;

}  // namespace assets
