/*
 * Builds the whole of message.txt as one string: a fixed block of comment lines that teaches the
 * form, then the pages as assets::format_message writes them.
 */
#include "host/advert/message_text.hpp"

#include "assets/rules.hpp"

namespace advert {

namespace {

// Each line begins with "# " or is a lone "#", which is what makes the reader take it as a
// comment; a new line here must do the same. The limits and timings are typed in by hand, so a
// change to the rules has to be repeated here. By the last paragraph, a page of 6 lines takes 20 x
// 6 + 1 = 121 frames to type and 63 to fade, 184 in all or about 2.6 seconds.
constexpr const char* header =
    "# The message the text window types: 1 to 16 pages of 1 to 6 lines.\n"
    "#\n"
    "# Each page starts with its header line, \"== page N ==\", N from 1 to 16 in\n"
    "# order, and its lines follow it, one line of this file for each line on\n"
    "# screen, up to the next header or the end of the file. An empty line is a\n"
    "# blank line on screen. Lines that start with \"# \" (or are a lone \"#\") are\n"
    "# comments.\n"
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
    "# A line that would read as a comment or a page header (one that starts\n"
    "# with \"# \" or \"==\") is written after a \"|\", with its spaces.\n"
    "#\n"
    "# Characters: the font has the lowercase letters a-z, the digits 0-9,\n"
    "# ! - / . and the space in its first strip, and in its second\n"
    "#   : ; , ' \" ? ( ) [ ] < > @ # & * + = _ % $ \u20AC\n"
    "#   \u00E9 \u00E8 \u00EA \u00E0 \u00E1 \u00ED \u00F3 \u00FA \u00FB \u00E4 \u00F6 \u00FC \u00DF \u00F1 "
    "\u00E7 \u00E5 \u00F8 \u00E6\n"
    "# so a line can give a telnet address (kettle.ex:2323), an e-mail\n"
    "# (sysop@kettle.ex) or a FidoNet node (1:105/42). No capitals. Save\n"
    "# this file as UTF-8; each character takes one position.\n"
    "#\n"
    "# A page of L lines takes 20 L + 1 frames to type (70 frames are a second),\n"
    "# then fades for 63 frames; after the last page the first comes again.\n";

}  // namespace

std::string message_text(const std::uint8_t* message, std::size_t bytes) {
    char pages[assets::message_text_max_bytes];
    const std::size_t length = assets::format_message(message, bytes, pages, sizeof pages);
    // The buffer starts uninitialised, so the pages are taken by the returned length.
    return std::string(header) + std::string(pages, length);
}

}  // namespace advert
