// FILE_ID.DIZ, the description an archive of the intro carries for the
// boards' file lists: at most 10 lines of at most 45 characters, DOS line
// ends (CR LF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/rules.hpp"

namespace advert {

inline constexpr int diz_lines = 10;
inline constexpr int diz_columns = 45;

// The lines of a message that give a way to reach the board, in the
// message's order, without their leading and trailing spaces: a phone
// number (digits and the marks that group them, at least 7 digits), a
// host or web address (a name with dots, such as bbs.kettle.org, or a word
// such as telnet, ssh or www), an e-mail address, or a FidoNet node
// (zone:net/node, such as 1:105/42). The credits of the
// last page (code, logo, font and a run of dots) are not addresses.
std::vector<std::string> address_lines(const std::uint8_t* scroll_text);

// The description made from an advert that keeps its rules: what the file
// is (an advert for `board`, a DOS program for a 386 with VGA that Esc
// leaves), then each line of the message that gives an address, as many as
// fit in diz_lines; every line within diz_columns (a longer word is cut).
// It is written in code page 437, as the boards' file lists show it: the
// message's accented letters are there, but ø and € are written "o" and
// "EUR", and any other character of `board` beyond ASCII '?'.
std::string file_id_diz(const std::uint8_t* scroll_text, const std::string& board);

// A description written by hand (phosphor-make --diz FILE): at most
// diz_lines lines of at most diz_columns characters, each a printable ASCII
// character or a byte of 80h-FFh (as DOS's code page 437 shows it); no tab
// or other control character. Its lines end in CR LF, blank lines at its end
// are dropped. False with the first fault's line and column otherwise.
bool read_file_id_diz(const char* text, std::size_t size, std::string& diz, assets::Diagnostic& diagnostic);

}  // namespace advert
