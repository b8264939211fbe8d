// The built-in message keeps the layout the typewriter walks and the roles
// of its four pages.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "assets/scroll_text.hpp"

namespace {

std::string line(int page, int j) {
    const auto* start = assets::scroll_text.data() + 121 * page + 20 * j;
    return std::string(start, start + 19);
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

TEST(ScrollText, EndsEveryLineAndPageWithItsControlByte) {
    for (int page = 0; page < 4; ++page) {
        for (int j = 0; j < 6; ++j) EXPECT_EQ(assets::scroll_text[std::size_t(121 * page + 20 * j + 19)], ';') << "page " << page + 1 << ", line " << j + 1;
        EXPECT_EQ(assets::scroll_text[std::size_t(121 * page + 120)], page == 3 ? '+' : 0xDB) << "end of page " << page + 1;
    }
}

TEST(ScrollText, HoldsOnlyFontCharactersAndKeepsPositionsSeventeenAndEighteenBlank) {
    const std::string font = "abcdefghijklmnopqrstuvwxyz0123456789!-/. ";
    for (int page = 0; page < 4; ++page) {
        for (int j = 0; j < 6; ++j) {
            const std::string l = line(page, j);
            EXPECT_EQ(l.find_first_not_of(font), std::string::npos) << "page " << page + 1 << ", line " << j + 1 << ": '" << l << "'";
            EXPECT_EQ(l.substr(17), "  ") << "page " << page + 1 << ", line " << j + 1;
        }
    }
}

TEST(ScrollText, GivesEachPageItsRole) {
    struct Case {
        int page, line;
        const char* pattern;
        const char* role;
    };
    const Case cases[] = {
        {1, 2, ".*phosphor bbs.*", "the board's name"},
        {1, 3, "", "a blank line"},
        {1, 4, "[0-9]+(-[0-9]+)+", "a phone number"},
        {1, 5, "[0-9]+(-[0-9]+)+", "a phone number"},
        {1, 6, "[0-9]+(-[0-9]+)+", "a phone number"},
        {3, 3, "-+", "a rule"},
        {4, 2, "-+", "a rule"},
        {4, 3, "code\\.+[a-z0-9]+", "the code credit"},
        {4, 4, "logo\\.+[a-z0-9]+", "the logo credit"},
        {4, 5, "font\\.+[a-z0-9]+", "the font credit"},
        {4, 6, "[0-9]{1,2}/[0-9]{1,2}/[0-9]{4}", "a date"},
    };
    for (const Case& c : cases) {
        const std::string text = trimmed(line(c.page - 1, c.line - 1));
        EXPECT_TRUE(std::regex_match(text, std::regex(c.pattern)))
            << "page " << c.page << ", line " << c.line << " should be " << c.role << ": '" << text << "'";
    }
    for (int page : {0, 1, 2}) {
        for (int j = 0; j < 6; ++j) {
            if (page == 0 && j == 2) continue;
            EXPECT_NE(trimmed(line(page, j)), "") << "page " << page + 1 << ", line " << j + 1 << " is blank";
        }
    }
}

}  // namespace
