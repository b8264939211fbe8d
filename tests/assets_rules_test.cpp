// The rules of an advert's tables: the built-in ones keep them, and each
// broken table is refused with the place and the rule it breaks.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/builtin_advert.hpp"
#include "assets/palette.hpp"
#include "assets/layout.hpp"
#include "assets/rules.hpp"
#include "support/case_names.hpp"

namespace {

std::string formatted(const char* file, const assets::Diagnostic& diagnostic) {
    char text[256];
    assets::format_diagnostic(file, diagnostic, text, sizeof text);
    return text;
}

std::string built_in_message() {
    std::ifstream file(PHOSPHOR_SOURCE_DIR "/src/assets/scroll_text.txt", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string joined(const std::vector<std::string>& lines, const char* end = "\n") {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

// "message.txt:LINE:COLUMN: RULE" from parsing the text, or "accepted".
std::string parsed(const std::string& text,
                   std::array<std::uint8_t, assets::scroll_text_bytes>* bytes = nullptr) {
    std::uint8_t out[assets::scroll_text_bytes];
    assets::Diagnostic diagnostic;
    if (!assets::parse_message(text.data(), text.size(), out, diagnostic))
        return formatted("message.txt", diagnostic);
    if (bytes) std::copy(std::begin(out), std::end(out), bytes->begin());
    return "accepted";
}

TEST(BuiltInPictureAndPalette, KeepEveryRule) {
    assets::Diagnostic diagnostic;
    EXPECT_TRUE(assets::check_picture(builtin::picture.data(), diagnostic))
        << formatted("picture", diagnostic);
    EXPECT_TRUE(assets::check_palette(builtin::palette.data(), diagnostic))
        << formatted("palette", diagnostic);
}

TEST(ParseMessage, TurnsTheBuiltInTextIntoTheBuiltInBytes) {
    std::array<std::uint8_t, assets::scroll_text_bytes> bytes{};
    ASSERT_EQ(parsed(built_in_message(), &bytes), "accepted");
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), builtin::scroll_text.begin()));
}

TEST(ParseMessage, ReadsLinesEndedByCarriageReturnsAndALastLineWithoutABreak) {
    std::array<std::uint8_t, assets::scroll_text_bytes> bytes{};
    std::string text = joined(lines_of(built_in_message()), "\r\n");
    text.resize(text.size() - 2);
    ASSERT_EQ(parsed(text, &bytes), "accepted");
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), builtin::scroll_text.begin()));
}

// The message as editors save it: the line ends of each system, the
// byte-order mark some put before UTF-8, and UTF-16, which is named.
struct SavedText {
    const char* name;
    const char* mark;      // the bytes before the text
    const char* line_end;  // each "\n" of the text becomes this
    bool utf16;            // each byte followed by a zero byte
    const char* expected;  // what parsing gives
};

void PrintTo(const SavedText& c, std::ostream* out) { testing_support::print_case(out, c.name, "mark", c.mark, "line_end", c.line_end, "utf16", c.utf16, "expected", c.expected); }

class MessageAsSaved : public testing::TestWithParam<SavedText> {};

TEST_P(MessageAsSaved, IsReadOrNamedForWhatItIs) {
    const SavedText& saved = GetParam();
    std::string text = saved.mark;
    for (const char c : joined(lines_of(built_in_message()), saved.line_end)) {
        text += c;
        if (saved.utf16) text += '\0';
    }
    std::array<std::uint8_t, assets::scroll_text_bytes> bytes{};
    ASSERT_EQ(parsed(text, &bytes), saved.expected);
    if (std::string(saved.expected) == "accepted") {
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), builtin::scroll_text.begin()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, MessageAsSaved,
    testing::Values(SavedText{"lf", "", "\n", false, "accepted"}, SavedText{"cr_lf", "", "\r\n", false, "accepted"},
                    SavedText{"cr_alone", "", "\r", false, "accepted"},
                    SavedText{"utf8_mark_and_lf", "\xEF\xBB\xBF", "\n", false, "accepted"},
                    SavedText{"utf8_mark_and_cr_lf", "\xEF\xBB\xBF", "\r\n", false, "accepted"},
                    SavedText{"utf16_little_endian", "\xFF\xFE", "\r\n", true,
                              "message.txt:1:1: the text is UTF-16; save it as UTF-8 or ASCII"},
                    SavedText{"utf16_without_a_mark", "", "\n", true,
                              "message.txt:1:1: the text is UTF-16; save it as UTF-8 or ASCII"}),
    testing_support::case_name);

// A line of 2^31 zero bytes, whose length an int would take for a negative
// number and so for a blank line, is refused at its first byte. The pages
// of zeros are the kernel's one shared page, and none of them is written.
TEST(ParseMessage, TakesNoLineLongerThanAnIntCountsForABlankOne) {
    const std::size_t size = (std::size_t(1) << 31) + 64;
    void* const memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    char* const text = static_cast<char*>(memory);
    const char header[] = "== page 1 ==\n";
    std::memcpy(text, header, sizeof header - 1);
    std::uint8_t out[assets::scroll_text_bytes];
    assets::Diagnostic diagnostic;
    const bool accepted = assets::parse_message(text, size, out, diagnostic);
    ::munmap(memory, size);
    ASSERT_FALSE(accepted);
    EXPECT_EQ(formatted("message.txt", diagnostic), "message.txt:2:1: 00h is not a character of the font");
}

TEST(ParseMessage, CentresPlainLinesAndPlacesIndentedOnesAsWritten) {
    std::vector<std::string> lines = lines_of(built_in_message());
    for (std::string& line : lines) {
        if (line == "raster jane") line = "   raster jane";
        if (line == "credits") line = "credit";  // six characters: the odd spare space goes right
    }
    std::array<std::uint8_t, assets::scroll_text_bytes> bytes{};
    ASSERT_EQ(parsed(joined(lines), &bytes), "accepted");
    const auto line = [&](int page, int j) {
        return std::string(bytes.begin() + 121 * page + 20 * j, bytes.begin() + 121 * page + 20 * j + 20);
    };
    EXPECT_EQ(line(2, 5), "   raster jane     ;");
    EXPECT_EQ(line(3, 0), "     credit        ;");
}

TEST(BoardName, IsTheSecondLineOfTheFirstPageWithoutItsSpaces) {
    const auto name = [](const assets::BoardName& board) {
        return std::string(reinterpret_cast<const char*>(board.text), std::size_t(board.length));
    };
    EXPECT_EQ(name(assets::board_name(builtin::scroll_text.data())), "phosphor bbs");
    std::vector<std::string> lines = lines_of(built_in_message());
    for (std::string& line : lines) {
        if (line == "phosphor bbs") line = "  the dark side";
    }
    std::array<std::uint8_t, assets::scroll_text_bytes> bytes{};
    ASSERT_EQ(parsed(joined(lines), &bytes), "accepted");
    EXPECT_EQ(name(assets::board_name(bytes.data())), "the dark side");
}

struct MessageFault {
    const char* name;
    const char* line;         // the first line of the built-in text that reads so
    const char* replacement;  // its new text, may be several lines; nullptr removes it
    bool cut;                 // and everything after it
    int line_offset;          // of the line blamed, from the line replaced
    const char* expected;     // "COLUMN: RULE"
};

void PrintTo(const MessageFault& c, std::ostream* out) { testing_support::print_case(out, c.name, "line", c.line, "replacement", c.replacement, "cut", c.cut, "line_offset", c.line_offset, "expected", c.expected); }

const MessageFault message_faults[] = {
    {"a capital letter", "you got this from", "you got this From", false, 0,
     "14: 'F' is not a character of the font (the font has no capitals)"},
    {"an end-of-line byte inside a line", "24/11/1994", "24;11/1994", false, 0,
     "3: ';' is not a character of the font"},
    {"an end-of-message byte inside a line", "never fades", "never+fades", false, 0,
     "6: '+' is not a character of the font"},
    {"a tab", "cathode", "\tcathode", false, 0, "1: 09h is not a character of the font"},
    {"a letter outside ASCII", "afterglow", "aft\xc3\xa9rglow", false, 0,
     "4: C3h is not a character of the font"},
    {"a centred line of 19 characters", "phosphor bbs", "phosphor bbs 24 hrs", false, 0,
     "18: line too long: 19 characters, at most 17 fit in the window"},
    {"an indented line of 20 positions", "where the glow", "  where the glow all", false, 0,
     "20: line too long: 20 positions, a line has 19"},
    {"an indented line reaching position 17", "and the lines", "     and the lines", false, 0,
     "18: positions 17-18 must be blank, the window does not show them"},
    {"a page of five lines", "afterglow", nullptr, false, 1, "1: page 3 has 5 lines, not 6"},
    {"a page of seven lines", "raster jane", "raster jane\nthe night owl", false, 1,
     "1: page 3 has 7 lines, not 6"},
    {"a missing page header", "== page 4 ==", nullptr, false, 0, "1: page 3 has 7 lines, not 6"},
    {"three pages", "== page 4 ==", nullptr, true, -1, "1: the message has 3 pages, not 4"},
    {"five pages", "24/11/1994", "24/11/1994\n== page 5 ==", false, 1,
     "1: the message has 4 pages, not more"},
    {"pages out of order", "== page 2 ==", "== page 3 ==", false, 0,
     "1: expected the page header '== page 2 =='"},
    {"text before the first page", "== page 1 ==", "stray\n== page 1 ==", false, 0,
     "1: text before the first page header '== page 1 =='"},
    {"a blank line before the first page", "== page 1 ==", "\n== page 1 ==", false, 0,
     "1: text before the first page header '== page 1 =='"},
    {"text on page 1, line 3", "", "open all night", false, 0, "1: page 1, line 3 must be blank"},
    {"a blank where the board is named", "phosphor bbs", "", false, 0,
     "1: page 1, line 2 must not be blank: it names the board"},
    {"a letter in a phone number", "0311-555-2049", "0311-555-20a9", false, 0,
     "12: page 1, line 5 must be a phone number, digit groups joined by hyphens"},
    {"two hyphens in a phone number", "0311-555-7311", "0311--555-7311", false, 0,
     "5: page 1, line 6 must be a phone number, digit groups joined by hyphens"},
    {"a phone number of one group", "0311-555-2048", "03115552048", false, 0,
     "1: page 1, line 4 must be a phone number, digit groups joined by hyphens"},
    {"a phone number ending in a hyphen", "0311-555-2048", "0311-555-", false, 0,
     "9: page 1, line 4 must be a phone number, digit groups joined by hyphens"},
    {"a blank line in the slogan", "never fades", "", false, 0,
     "1: page 2, line 2 must not be blank: the slogan and the call to action fill the page"},
    {"a rule broken by a dot", "----------------", "--------.-------", false, 0,
     "9: page 3, line 3 must be a rule of hyphens"},
    {"a missing operator", "raster jane", "", false, 0,
     "1: page 3, line 6 must not be blank: it names an operator of the board"},
    {"a missing heading on page 4", "credits", "", false, 0,
     "1: page 4, line 1 must not be blank: it is a heading"},
    {"a missing rule on page 4", "-----------------", "", false, 0,
     "1: page 4, line 2 must be a rule of hyphens"},
    {"a credit for something else", "logo........pixie", "art.........pixie", false, 0,
     "1: page 4, line 4 must credit the logo: 'logo', a run of dots and a name"},
    {"a credit without dots", "font........quill", "font quill", false, 0,
     "5: page 4, line 5 must credit the font: 'font', a run of dots and a name"},
    {"a credit without a name", "code.......vector", "code.............", false, 0,
     "18: page 4, line 3 must credit the code: 'code', a run of dots and a name"},
    {"a credit with a dot in its name", "logo........pixie", "logo.......pixie.", false, 0,
     "17: page 4, line 4 must credit the logo: 'logo', a run of dots and a name"},
    {"a thirteenth month", "24/11/1994", "24/13/1994", false, 0,
     "4: page 4, line 6 must be a date, day/month/year such as 24/11/1994"},
    {"a two-digit year", "24/11/1994", "24/11/94", false, 0,
     "9: page 4, line 6 must be a date, day/month/year such as 24/11/1994"},
    {"a date joined by hyphens", "24/11/1994", "24-11-1994", false, 0,
     "3: page 4, line 6 must be a date, day/month/year such as 24/11/1994"},
};

class BrokenMessage : public testing::TestWithParam<MessageFault> {};

TEST_P(BrokenMessage, IsRefusedAtTheLineThatBreaksItsRule) {
    const MessageFault& fault = GetParam();
    std::vector<std::string> lines = lines_of(built_in_message());
    std::size_t index = 0;
    while (index < lines.size() && lines[index] != fault.line) ++index;
    ASSERT_LT(index, lines.size()) << "the built-in text has no line '" << fault.line << "'";
    if (fault.cut) {
        lines.resize(index);
    } else if (fault.replacement) {
        lines[index] = fault.replacement;
    } else {
        lines.erase(lines.begin() + std::ptrdiff_t(index));
    }
    const int blamed = int(index) + 1 + fault.line_offset;
    EXPECT_EQ(parsed(joined(lines)), "message.txt:" + std::to_string(blamed) + ":" + fault.expected);
}


INSTANTIATE_TEST_SUITE_P(OneFaultEach, BrokenMessage, testing::ValuesIn(message_faults), testing_support::case_name);

TEST(ParseMessage, RefusesAnEmptyText) {
    EXPECT_EQ(parsed("# only a comment\n"), "message.txt:1:1: the message has 0 pages, not 4");
}

// The 484 bytes with one changed, as a block read from a file could hold
// them: line L of the 24 and column C of its 20 bytes (21 for the end of a page).
struct ByteFault {
    const char* name;
    int offset;
    std::uint8_t value;
    const char* expected;
};

void PrintTo(const ByteFault& c, std::ostream* out) { testing_support::print_case(out, c.name, "offset", c.offset, "value", c.value, "expected", c.expected); }

const ByteFault byte_faults[] = {
    {"a line without its end", 121 + 40 + 19, 'x',
     "9:20: position 19 must be ';', the end of the line, not 'x'"},
    {"a first page ended like the message", 120, '+',
     "6:21: page 1 must end with DBh, the end of a page, not '+'"},
    {"a message ended like a page", 483, 0xDB, "24:21: the message must end with '+', not DBh"},
    {"a character in position 17", 17, 'a',
     "1:18: positions 17-18 must be blank, the window does not show them"},
    {"a capital letter", 242, 'Q', "13:1: 'Q' is not a character of the font (the font has no capitals)"},
    {"a zero byte", 363 + 20 + 3, 0, "20:4: 00h is not a character of the font"},
    {"text on page 1, line 3", 40 + 5, 'x', "3:6: page 1, line 3 must be blank"},
    {"a letter in a date", 363 + 100 + 5, 'o',
     "24:6: page 4, line 6 must be a date, day/month/year such as 24/11/1994"},
};

class BrokenScrollText : public testing::TestWithParam<ByteFault> {};

TEST_P(BrokenScrollText, IsRefusedAtTheLineAndPositionOfTheFault) {
    const ByteFault& fault = GetParam();
    std::array<std::uint8_t, assets::scroll_text_bytes> bytes = builtin::scroll_text_copy();
    bytes[std::size_t(fault.offset)] = fault.value;
    assets::Diagnostic diagnostic;
    ASSERT_FALSE(assets::check_scroll_text(bytes.data(), diagnostic));
    EXPECT_EQ(formatted("advert", diagnostic), std::string("advert:") + fault.expected);
}

INSTANTIATE_TEST_SUITE_P(OneByteEach, BrokenScrollText, testing::ValuesIn(byte_faults), testing_support::case_name);

// ---- The picture --------------------------------------------------------------

using Picture = std::array<std::uint8_t, assets::picture_bytes>;

std::uint8_t& at(Picture& p, int x, int y) { return p[std::size_t(320 * y + x)]; }

// A glyph's cell moved by (dx, dy) within itself, paper filling behind it.
void move_glyph(Picture& p, int cell, int dx, int dy) {
    std::uint8_t cell_pixels[6][8];
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) cell_pixels[y][x] = at(p, 8 * cell + x, 78 + y);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const int sx = x - dx, sy = y - dy;
            at(p, 8 * cell + x, 78 + y) = sx >= 0 && sx < 8 && sy >= 0 && sy < 6 ? cell_pixels[sy][sx] : 0;
        }
}

// Where the artwork of a glyph has its first ink: the column of a row, the
// row of a column, each counted in the cell.
int first_ink_column(int cell, int row) {
    for (int dx = 0; dx < 8; ++dx)
        if (builtin::picture[std::size_t(320 * (78 + row) + 8 * cell + dx)] == 0x80) return dx;
    return -1;
}
int first_ink_row(int cell, int column) {
    for (int dy = 0; dy < 6; ++dy)
        if (builtin::picture[std::size_t(320 * (78 + dy) + 8 * cell + column)] == 0x80) return dy;
    return -1;
}
std::string pixel(int x, int y) { return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

struct PictureFault {
    const char* name;
    void (*change)(Picture&);
    std::string expected;
};

void PrintTo(const PictureFault& c, std::ostream* out) { testing_support::print_case(out, c.name, "expected", c.expected); }

const PictureFault picture_faults[] = {
    {"index 0 in the lettering", [](Picture& p) { at(p, 200, 30) = 0; },
     "pixel (200, 30): index 0 inside the logo area"},
    {"index 0 on the background", [](Picture& p) { at(p, 0, 0) = 0; },
     "pixel (0, 0): index 0 inside the logo area"},
    {"an index above 21", [](Picture& p) { at(p, 100, 20) = 22; },
     "pixel (100, 20): index 22 above 21 inside the logo area"},
    {"ink in the logo area", [](Picture& p) { at(p, 100, 75) = 128; },
     "pixel (100, 75): index 128 above 21 inside the logo area"},
    {"lettering above row 10", [](Picture& p) { at(p, 50, 9) = 8; },
     "pixel (50, 9): index 8 outside the logo's bounds, rows 10-56 and columns 8-316, where only the "
     "background 16 may be"},
    {"lettering right of column 316", [](Picture& p) { at(p, 317, 30) = 5; },
     "pixel (317, 30): index 5 outside the logo's bounds, rows 10-56 and columns 8-316, where only the "
     "background 16 may be"},
    {"background in row 76", [](Picture& p) { at(p, 10, 76) = 16; },
     "pixel (10, 76): index 16 in rows 76-77, which must be 0"},
    {"ink in row 77", [](Picture& p) { at(p, 10, 77) = 128; },
     "pixel (10, 77): ink 128 outside the font strip, rows 78-83"},
    {"ink in row 84", [](Picture& p) { at(p, 0, 84) = 128; },
     "pixel (0, 84): ink 128 outside the font strip, rows 78-83"},
    {"a colour in row 99", [](Picture& p) { at(p, 319, 99) = 1; },
     "pixel (319, 99): index 1 in rows 84-99, which must be 0"},
    {"a colour in the font strip", [](Picture& p) { at(p, 3, 80) = 1; },
     "pixel (3, 80): index 1 in the font strip, which holds only ink 128 and paper 0"},
    {"ink in a spacing column", [](Picture& p) { at(p, 15, 81) = 128; },
     "pixel (15, 81): glyph 'b' inks column 7 of its cell, which must be paper"},
    {"a glyph moved right", [](Picture& p) { move_glyph(p, 12, 1, 0); },
     pixel(8 * 12 + 7, 78 + first_ink_row(12, 6)) +
         ": glyph 'm' inks column 7 of its cell, which must be paper"},
    {"a short glyph moved up", [](Picture& p) { move_glyph(p, 1, 0, -1); },
     pixel(8 + first_ink_column(1, 1), 78) + ": glyph 'b' must start at row 79, not reach row 78"},
    {"a tall glyph moved down", [](Picture& p) { move_glyph(p, 0, 0, 1); },
     "pixel (0, 78): glyph 'a' must reach row 78"},
    {"a glyph without its bottom row",
     [](Picture& p) {
         for (int x = 16; x < 23; ++x) at(p, x, 83) = 0;
     },
     "pixel (16, 83): glyph 'c' must reach row 83"},
    {"a hyphen moved right", [](Picture& p) { move_glyph(p, 37, 1, 0); },
     "pixel (296, 80): glyph '-' must be a solid block in rows 80-82, columns 0-5 of its cell"},
    {"a hyphen with a pixel too many", [](Picture& p) { at(p, 302, 81) = 128; },
     "pixel (302, 81): glyph '-' must be a solid block in rows 80-82, columns 0-5 of its cell"},
    {"a full stop with a pixel missing", [](Picture& p) { at(p, 313, 80) = 0; },
     "pixel (313, 80): glyph '.' must be a solid block in rows 80-82, columns 1-4 of its cell"},
};

class BrokenPicture : public testing::TestWithParam<PictureFault> {};

TEST_P(BrokenPicture, IsRefusedAtThePixelThatBreaksItsRule) {
    Picture picture = builtin::picture_copy();
    GetParam().change(picture);
    assets::Diagnostic diagnostic;
    ASSERT_FALSE(assets::check_picture(picture.data(), diagnostic));
    EXPECT_EQ(formatted("", diagnostic), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(OneFaultEach, BrokenPicture, testing::ValuesIn(picture_faults), testing_support::case_name);

// Everything broken at once, as an editor shows it: every pixel that breaks
// a rule in reading order, then every glyph of the wrong shape; the count
// goes on past the room given.
TEST(PictureFaults, ListsEveryBrokenPixelThenEveryBrokenGlyph) {
    Picture picture = builtin::picture_copy();
    at(picture, 100, 30) = 0;
    at(picture, 5, 90) = 7;
    at(picture, 302, 81) = 128;
    at(picture, 313, 80) = 0;
    assets::Diagnostic faults[8];
    ASSERT_EQ(assets::picture_faults(picture.data(), faults, 8), 4);
    std::vector<std::string> lines;
    for (int i = 0; i < 4; ++i) lines.push_back(formatted("", faults[i]));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "pixel (100, 30): index 0 inside the logo area",
                         "pixel (5, 90): index 7 in rows 84-99, which must be 0",
                         "pixel (302, 81): glyph '-' must be a solid block in rows 80-82, columns 0-5 of its cell",
                         "pixel (313, 80): glyph '.' must be a solid block in rows 80-82, columns 1-4 of its cell",
                     }));

    assets::Diagnostic first;
    EXPECT_EQ(assets::picture_faults(picture.data(), &first, 1), 4);
    EXPECT_EQ(formatted("", first), lines[0]);
    EXPECT_FALSE(assets::check_picture(picture.data(), first));
    EXPECT_EQ(formatted("", first), lines[0]);

    EXPECT_EQ(assets::picture_faults(builtin::picture.data(), faults, 8), 0);
}

// ---- The palette --------------------------------------------------------------

struct PaletteFault {
    const char* name;
    int component;  // 3 * entry + 0, 1 or 2
    std::uint8_t value;
    const char* expected;
};

void PrintTo(const PaletteFault& c, std::ostream* out) { testing_support::print_case(out, c.name, "component", c.component, "value", c.value, "expected", c.expected); }

const PaletteFault palette_faults[] = {
    {"a stored colour above 31", 3 * 8 + 0, 32,
     "palette: palette entry 8: red 32 is above 31, the brightest a stored colour may be"},
    {"a level beyond the DAC", 3 * 3 + 2, 64,
     "palette: palette entry 3: blue 64 is above 63, the DAC's highest level"},
    {"a colour in entry 22", 3 * 22 + 1, 1,
     "palette: palette entry 22: (0, 1, 0) is not black: entries 22-255 are stored black"},
    {"a colour in entry 255", 3 * 255 + 0, 5,
     "palette: palette entry 255: (5, 0, 0) is not black: entries 22-255 are stored black"},
};

class BrokenPalette : public testing::TestWithParam<PaletteFault> {};

TEST_P(BrokenPalette, IsRefusedAtTheEntryThatBreaksItsRule) {
    assets::Palette palette = builtin::stored_palette();
    palette.rgb[GetParam().component] = GetParam().value;
    assets::Diagnostic diagnostic;
    ASSERT_FALSE(assets::check_palette(palette.rgb, diagnostic));
    EXPECT_EQ(formatted("palette", diagnostic), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(OneFaultEach, BrokenPalette, testing::ValuesIn(palette_faults), testing_support::case_name);

// ---- The diagnostic as text -----------------------------------------------------

TEST(FormatDiagnostic, NamesThePlaceItHolds) {
    assets::Diagnostic message;
    message.line = 14;
    message.column = 3;
    std::snprintf(message.rule, sizeof message.rule, "a rule");
    assets::Diagnostic unplaced = message;
    unplaced.line = unplaced.column = 0;
    EXPECT_EQ(formatted("message.txt", message), "message.txt:14:3: a rule");
    EXPECT_EQ(formatted("message.txt", unplaced), "message.txt: a rule");
    EXPECT_EQ(formatted(nullptr, message), "14:3: a rule");
    EXPECT_EQ(formatted(nullptr, unplaced), "a rule");
}

TEST(FormatDiagnostic, CutsToFitAndAlwaysTerminates) {
    assets::Diagnostic diagnostic;
    diagnostic.palette_entry = 200;
    std::snprintf(diagnostic.rule, sizeof diagnostic.rule, "(1, 2, 3) is not black");
    char out[16];
    std::fill(std::begin(out), std::end(out), 'x');
    EXPECT_EQ(assets::format_diagnostic("palette", diagnostic, out, 12), 11u);
    EXPECT_STREQ(out, "palette: pa");
    EXPECT_EQ(out[12], 'x');
    EXPECT_EQ(assets::format_diagnostic("palette", diagnostic, out, 0), 0u);
    EXPECT_EQ(out[0], 'p');
}

}  // namespace
