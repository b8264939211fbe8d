// The words of a web page made for a board (phosphor-make's web/, the
// maker page's NAME-web.zip): the intro's index.html with the board's name,
// its description and the texts around them put in place of the built-in
// board's, so that the page and a link preview of it name that board.
#pragma once

#include <cstdint>
#include <string>

namespace advert {

// Where the small credit on a made page leads (PHOSPHOR_HOME_PAGE in the
// top CMakeLists.txt).
extern const char* const home_page;

struct PageWords {
    std::string board;        // the title, og:title, the caption
    std::string description;  // the description and og:description
    bool credit = true;       // the "made with Phosphor" link under the caption
};

// The words of a made page: the board's name as given, else as the message
// gives it (assets::board_name); the description as given, else one that
// names the board.
PageWords page_words(const std::uint8_t* scroll_text, const std::string* board,
                     const std::string* description, bool credit);

// The text of the link preview's picture (og:image:alt): the intro's first
// page, whose lines it shows, over the logo.
std::string preview_text(const std::uint8_t* scroll_text);

// `page` with the board's words in the places index.html keeps for them:
// the title, the description, og:title, og:description, og:image:alt, the
// screen's label, the caption's name and the credit; each text escaped for
// HTML. False, with the place that is missing or there twice in `error`,
// for a page that is not laid out as the intro's.
bool fill_page(std::string& page, const PageWords& words, const std::uint8_t* scroll_text,
               std::string& error);

// A board's name or description given for a page must be one line: a
// control character (a tab, a line break) would break its place in the head
// and in a link preview's text. Empty when `text` may stand; else why not.
std::string page_text_fault(const std::string& text);

// Text as HTML shows it: &, <, >, " and ' as character references.
std::string escape_html(const std::string& text);

}  // namespace advert
