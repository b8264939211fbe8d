/*
 * Turns the intro's index.html into the page of a given board. page_words settles the words first,
 * taking a missing name from the message and making a missing description from the name; fill_page
 * then escapes them and puts them between fixed markers in the page. page_text_fault stands apart:
 * nothing here calls it, so a caller has to run it on the words it was given.
 */
#include "host/advert/page_text.hpp"

#include "assets/rules.hpp"
#include "host/advert/message_lines.hpp"

#ifndef PHOSPHOR_HOME_PAGE
#error "PHOSPHOR_HOME_PAGE names where the credit of a made page leads (the top CMakeLists.txt)"
#endif

namespace advert {

const char* const home_page = PHOSPHOR_HOME_PAGE;

namespace {

// The first page's lines, each without the spaces around it.
std::string first_page(const std::uint8_t* scroll_text, const char* between) {
    std::string text;
    const std::vector<std::vector<std::string>> pages = message_pages(scroll_text);
    // There is a front page even for an empty message, since message_pages starts its list with
    // one.
    for (const std::string& line : pages.front()) {
        if (line.empty()) continue;
        // The separator waits until there is text before it, so blank lines leave no stray one:
        // "a", "" and "b" joined by " / " give "a / b".
        if (!text.empty()) text += between;
        text += line;
    }
    return text;
}

// A place of index.html that holds one of the board's texts: what comes
// before it and what ends it.
struct Place {
    const char* name;
    const char* before;
    const char* after;
};

}  // namespace

PageWords page_words(const std::uint8_t* scroll_text, const std::string* board,
                     const std::string* description, bool credit) {
    PageWords words;
    if (board) {
        words.board = *board;
    } else {
        const assets::BoardName name = assets::board_name(scroll_text);
        words.board = text_of_stored(name.text, std::size_t(name.length));
    }
    // The default quotes words.board, so the board must be settled before this.
    words.description =
        description ? *description
                    : "The " + words.board + " intro: a full-screen VGA advert, running in your browser.";
    words.credit = credit;
    return words;
}

std::string preview_text(const std::uint8_t* scroll_text) {
    return "The intro's first page, over the waving logo: " + first_page(scroll_text, " / ");
}

std::string page_text_fault(const std::string& text) {
    // The cast matters where char is signed: bytes of UTF-8 characters, 80h and up, would be
    // negative and count as control characters.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "a control character cannot be in the page's text";
    return {};
}

std::string escape_html(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

// The page is edited in place, one fill after another, so after a false return the earlier places
// may already hold the new words.
bool fill_page(std::string& page, const PageWords& words, const std::uint8_t* scroll_text,
               std::string& error) {
    // This is finished HTML, so it goes in unescaped below; without a credit the span stays in the
    // page, but empty.
    const std::string credit =
        words.credit ? std::string("<a href=\"") + escape_html(home_page) + "\">made with Phosphor</a>"
                     : std::string();
    const struct {
        Place place;
        std::string html;
    } fills[] = {
        {{"the title", "<title>", "</title>"}, escape_html(words.board)},
        {{"the description", "<meta name=\"description\" content=\"", "\">"}, escape_html(words.description)},
        {{"og:title", "<meta property=\"og:title\" content=\"", "\">"}, escape_html(words.board)},
        {{"og:description", "<meta property=\"og:description\" content=\"", "\">"},
         escape_html(words.description)},
        {{"og:image:alt", "<meta property=\"og:image:alt\" content=\"", "\">"},
         escape_html(preview_text(scroll_text))},
        {{"the screen's label", "<canvas id=\"view\" tabindex=\"0\" aria-label=\"", "\""},
         escape_html("The " + words.board + " intro; Esc or a tap ends it")},
        {{"the caption's name", "<strong id=\"board\">", "</strong>"}, escape_html(words.board)},
        {{"the credit", "<span id=\"credit\">", "</span>"}, credit},
    };
    for (const auto& fill : fills) {
        const std::size_t at = page.find(fill.place.before);
        const std::size_t start = at + std::char_traits<char>::length(fill.place.before);
        // If the marker was not found, `start` has wrapped round and means nothing; testing `at`
        // first keeps it from being used.
        const std::size_t end = at == std::string::npos ? at : page.find(fill.place.after, start);
        if (at == std::string::npos || end == std::string::npos) {
            error = std::string("the page has no place for ") + fill.place.name;
            return false;
        }
        // A second marker would leave a built-in text standing. Words filled in earlier cannot
        // cause a false match, as each marker begins with "<" and escaped text holds none.
        if (page.find(fill.place.before, start) != std::string::npos) {
            error = std::string("the page has two places for ") + fill.place.name;
            return false;
        }
        // Only what lies between the markers is replaced, so they remain in the page.
        page.replace(start, end - start, fill.html);
    }
    return true;
}

}  // namespace advert
