// The built-in message keeps the layout the typewriter walks and the roles
// of its four pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

bool digits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// Splits at every occurrence of the separator.
std::vector<std::string> split(const std::string& s, char separator) {
    std::vector<std::string> parts(1);
    for (char c : s) {
        if (c == separator) parts.emplace_back();
        else parts.back() += c;
    }
    return parts;
}

bool blank_line(const std::string& s) { return s.empty(); }
bool names_the_board(const std::string& s) { return s.find("phosphor bbs") != std::string::npos; }
bool rule(const std::string& s) { return !s.empty() && s.find_first_not_of('-') == std::string::npos; }
bool phone_number(const std::string& s) {
    const auto groups = split(s, '-');
    if (groups.size() < 2) return false;
    for (const std::string& g : groups)
        if (!digits(g)) return false;
    return true;
}
bool date(const std::string& s) {
    const auto parts = split(s, '/');
    return parts.size() == 3 && digits(parts[0]) && parts[0].size() <= 2 && digits(parts[1]) && parts[1].size() <= 2 &&
           digits(parts[2]) && parts[2].size() == 4;
}
// A word, a run of dots, a name.
bool credit(const std::string& s, const std::string& word) {
    if (s.rfind(word + ".", 0) != 0) return false;
    const auto name = s.find_first_not_of('.', word.size());
    return name != std::string::npos && s.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789", name) == std::string::npos;
}
bool code_credit(const std::string& s) { return credit(s, "code"); }
bool logo_credit(const std::string& s) { return credit(s, "logo"); }
bool font_credit(const std::string& s) { return credit(s, "font"); }

TEST(ScrollText, GivesEachPageItsRole) {
    struct Case {
        int page, line;
        bool (*fits)(const std::string&);
        const char* role;
    };
    const Case cases[] = {
        {1, 2, names_the_board, "the board's name"},
        {1, 3, blank_line, "a blank line"},
        {1, 4, phone_number, "a phone number"},
        {1, 5, phone_number, "a phone number"},
        {1, 6, phone_number, "a phone number"},
        {3, 3, rule, "a rule"},
        {4, 2, rule, "a rule"},
        {4, 3, code_credit, "the code credit"},
        {4, 4, logo_credit, "the logo credit"},
        {4, 5, font_credit, "the font credit"},
        {4, 6, date, "a date"},
    };
    for (const Case& c : cases) {
        const std::string text = trimmed(line(c.page - 1, c.line - 1));
        EXPECT_TRUE(c.fits(text)) << "page " << c.page << ", line " << c.line << " should be " << c.role << ": '" << text << "'";
    }
    for (int page : {0, 1, 2}) {
        for (int j = 0; j < 6; ++j) {
            if (page == 0 && j == 2) continue;
            EXPECT_NE(trimmed(line(page, j)), "") << "page " << page + 1 << ", line " << j + 1 << " is blank";
        }
    }
}

}  // namespace
