#include "host/advert/message_text.hpp"

#include "assets/rules.hpp"

namespace advert {

namespace {

constexpr const char* header =
    "# The message the text window types, four pages of six lines.\n"
    "#\n"
    "# Each page starts with its header line, \"== page N ==\", N from 1 to 4, and\n"
    "# is followed by exactly six lines, one line of this file for each line on\n"
    "# screen. An empty line is a blank line on screen. Lines that start with\n"
    "# \"# \" (or are a lone \"#\") are comments.\n"
    "#\n"
    "# A line is typed in 19 positions, but the window shows only the first 17:\n"
    "# position 17 falls on the right border, position 18 outside the window.\n"
    "# So a line holds at most 17 characters.\n"
    "#\n"
    "# Placement: a line that starts with a letter, digit or other font character\n"
    "# is centred in positions 0-16 (an odd spare space goes to the right). A\n"
    "# line that starts with spaces is placed exactly as written. A line that\n"
    "# starts with \"|\" is placed exactly as written after the \"|\", its next\n"
    "# character at position 0. Trailing spaces do not count.\n"
    "#\n"
    "# Characters: the font has only the lowercase letters a-z, the digits 0-9,\n"
    "# \"!\", \"-\", \"/\", \".\" and the space. No capitals, no other punctuation.\n"
    "#\n"
    "# Page 1: where the file comes from, the board, a blank line, three phone\n"
    "#         numbers (digit groups joined by hyphens).\n"
    "# Page 2: a slogan and a call to action, six lines that are not blank.\n"
    "# Page 3: two heading lines, a rule of hyphens, the board's three operators.\n"
    "# Page 4: a heading, a rule of hyphens, the credits \"code....name\",\n"
    "#         \"logo....name\" and \"font....name\", and the date as day/month/year.\n";

}  // namespace

std::string message_text(const std::uint8_t* scroll_text) {
    char pages[assets::message_text_max_bytes];
    const std::size_t length = assets::format_message(scroll_text, pages, sizeof pages);
    return std::string(header) + std::string(pages, length);
}

}  // namespace advert
