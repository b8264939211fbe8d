// FILE_ID.DIZ, the description an archive of the intro carries for the
// boards' file lists: at most 10 lines of at most 45 characters.
#pragma once

#include <cstdint>
#include <string>

namespace advert {

inline constexpr int diz_lines = 10;
inline constexpr int diz_columns = 45;

// The first page of a message that keeps its rules: each line without its
// leading and trailing spaces, blank lines kept between text but not at
// the ends and never two in a row; DOS line ends (CR LF).
std::string file_id_diz(const std::uint8_t* scroll_text);

}  // namespace advert
