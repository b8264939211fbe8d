// The message the text window types: four pages of six lines of 20 bytes,
// 19 character positions and ';', each page followed by DBh, the last one by
// '+' instead.
#pragma once

#include <array>
#include <cstdint>

namespace assets {

inline constexpr int scroll_text_bytes = 484;

}  // namespace assets
