// The rules of an advert's tables: the built-in ones keep the classic rules,
// a made advert only the custom ones, and each broken table is refused with
// every place and rule it breaks.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assets/layout.hpp"
#include "assets/palette.hpp"
#include "assets/rules.hpp"
#include "support/builtin_advert.hpp"
#include "support/case_names.hpp"
#include "support/made_advert.hpp"

namespace {

// The text stops at the terminator format_diagnostic writes, so a diagnostic longer than 255
// characters would reach the comparisons cut short. An expected text longer than that needs a
// larger buffer here first.
std::string formatted(const char* file, const assets::Diagnostic& diagnostic) {
    char text[256];
    assets::format_diagnostic(file, diagnostic, text, sizeof text);
    return text;
}

// Read in binary so that the bytes reach the parser as they are stored, with no line end
// translated on the way. If the file cannot be opened the result is an empty string, which shows
// up as a failed assertion in the tests that expect the message to be accepted.
std::string built_in_message() {
    std::ifstream file(PHOSPHOR_SOURCE_DIR "/src/assets/scroll_text.txt", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// getline drops each "\n" and gives no extra line for a break at the very end: "a\n\nb\n" becomes
// "a", "" and "b", and "a\nb" gives two lines as well. A "\r" before the break would stay part of
// its line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The end is put after the last line too, so a text taken apart by lines_of and joined again ends
// with a break whether or not it did before. Tests that need a last line without one cut it off
// themselves.
std::string joined(const std::vector<std::string>& lines, const char* end = "\n") {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

// Every fault as its line, one after another.
std::string lines_of_faults(const char* file, const assets::Faults& faults) {
    // Faults writes into an array of limited room but goes on counting once it is full, so kept()
    // bounds the loop and count() tells how many there were.
    std::string text;
    for (int i = 0; i < faults.kept(); ++i) {
        if (i > 0) text += '\n';
        text += formatted(file, faults[i]);
    }
    // With room for 8 and 9 faults found, the eight lines are followed by "and 1 more", so a test
    // notices a surplus fault even though its text is lost.
    if (faults.count() > faults.kept())
        text.append("\nand ").append(std::to_string(faults.count() - faults.kept())).append(" more");
    return text;
}

using Field = std::array<std::uint8_t, assets::message_field_bytes>;

// Every fault of parsing the text, each "message.txt:LINE:COLUMN: RULE",
// or "accepted". With `classic`, the parsed message must keep the built-in
// advert's rules too, each fault placed at the text's line.
std::string parsed(const std::string& text, Field* bytes = nullptr, bool classic = false) {
    std::uint8_t out[assets::message_field_bytes];
    // Room for eight faults. A test whose text breaks more rules than this sees the rest as a
    // number at the end.
    assets::Diagnostic kept[8];
    assets::Faults faults(kept, 8);
    assets::MessageOrigins origins;
    // The classic rules run after parse_message has accepted the text, because they read the bytes
    // in `out`, which stand for a whole message only then. It follows that a text refused by the
    // parser gives the same faults with `classic` as without it.
    if (assets::parse_message(text.data(), text.size(), out, faults, &origins) && classic) {
        assets::classic_message_faults(out, sizeof out, faults);
        // The classic rules know places in the bytes, while the expected texts name lines of the
        // text file. `origins`, filled during parsing, leads from one to the other. The entries
        // are changed in `kept` itself, the array `faults` reads from, so lines_of_faults below
        // prints the new places.
        for (int i = 0; i < faults.kept(); ++i) assets::place_in_text(origins, kept[i]);
    }
    if (faults.count() > 0) return lines_of_faults("message.txt", faults);
    // The caller's field is written on success alone and keeps its old contents when the text is
    // refused. Callers therefore assert "accepted" before they look at the bytes.
    if (bytes) std::copy(std::begin(out), std::end(out), bytes->begin());
    return "accepted";
}
std::string parsed_classic(const std::string& text) { return parsed(text, nullptr, true); }

// Gives the earliest fault the check reports, or "kept". The room of one means later faults are
// counted but not stored, so a case that breaks several rules is judged by the order in which the
// check looks at them.
template <typename Check>
std::string first_fault(const char* file, Check check) {
    assets::Diagnostic first;
    assets::Faults faults(&first, 1);
    check(faults);
    return faults.count() == 0 ? "kept" : formatted(file, first);
}

// The custom rules are run on the same tables as well as the classic ones: a table that passes the
// stricter set must also pass the looser one, or the two sets contradict each other.
TEST(BuiltInPictureAndPalette, KeepEveryRule) {
    EXPECT_EQ(
        first_fault("picture",
                    [](assets::Faults& f) { assets::classic_picture_faults(builtin::picture.data(), f); }),
        "kept");
    EXPECT_EQ(
        first_fault("palette",
                    [](assets::Faults& f) { assets::classic_palette_faults(builtin::palette.data(), f); }),
        "kept");
    EXPECT_EQ(first_fault("advert", [](assets::Faults& f) { assets::classic_faults(builtin::tables, f); }),
              "kept");
    EXPECT_EQ(first_fault("advert", [](assets::Faults& f) { assets::custom_faults(builtin::tables, f); }),
              "kept")
        << "what the built-in advert keeps is more than a made advert must";
}

// Ties the text file to the bytes built into the program: an edit to one without the other fails
// here. The last check parses again with the classic rules, which the plain parse leaves out.
TEST(ParseMessage, TurnsTheBuiltInTextIntoTheBuiltInBytes) {
    Field bytes{};
    ASSERT_EQ(parsed(built_in_message(), &bytes), "accepted");
    EXPECT_EQ(bytes, builtin::message_field());
    EXPECT_EQ(parsed_classic(built_in_message()), "accepted");
}

TEST(ParseMessage, ReadsLinesEndedByCarriageReturnsAndALastLineWithoutABreak) {
    Field bytes{};
    std::string text = joined(lines_of(built_in_message()), "\r\n");
    // Takes off the final "\r\n", two characters, so that the last line ends with the text itself.
    text.resize(text.size() - 2);
    ASSERT_EQ(parsed(text, &bytes), "accepted");
    EXPECT_EQ(bytes, builtin::message_field());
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

// GoogleTest finds PrintTo through the namespace of its argument, so it has to stay in the same
// namespace as SavedText. Without it a failing case would be shown as the raw bytes of the struct,
// pointers included. The same holds for the other PrintTo functions here.
void PrintTo(const SavedText& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "mark", c.mark, "line_end", c.line_end, "utf16", c.utf16,
                                "expected", c.expected);
}

class MessageAsSaved : public testing::TestWithParam<SavedText> {};

TEST_P(MessageAsSaved, IsReadOrNamedForWhatItIs) {
    const SavedText& saved = GetParam();
    // The mark goes in before the loop, so its bytes get no zero byte after them even when utf16
    // is set: FFh FEh is already one whole UTF-16 unit.
    std::string text = saved.mark;
    for (const char c : joined(lines_of(built_in_message()), saved.line_end)) {
        text += c;
        // For ASCII text a zero after each byte is exactly UTF-16 in little-endian order: 'a'
        // becomes 61h 00h. The line ends pass through the same loop and are widened too.
        if (saved.utf16) text += '\0';
    }
    Field bytes{};
    ASSERT_EQ(parsed(text, &bytes), saved.expected);
    // A refused text leaves `bytes` all zero, so there is nothing to compare it with.
    if (std::string(saved.expected) == "accepted") {
        EXPECT_EQ(bytes, builtin::message_field());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, MessageAsSaved,
    testing::Values(SavedText{"lf", "", "\n", false, "accepted"},
                    SavedText{"cr_lf", "", "\r\n", false, "accepted"},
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
    // The header takes 13 bytes, which leaves a line of 2^31 + 51 zero bytes. Put into a 32-bit
    // int that length would become -2147483597. The size has to stay well above 2^31 for the test
    // to mean anything.
    const std::size_t size = (std::size_t(1) << 31) + 64;
    // MAP_NORESERVE asks the kernel not to set swap space aside for the two gigabytes, which a
    // machine with little memory might otherwise refuse.
    void* const memory =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    char* const text = static_cast<char*>(memory);
    const char header[] = "== page 1 ==\n";
    // One less than sizeof leaves out the literal's own terminator, so the zero bytes of the
    // second line begin right after the line break. This copy touches the first page of the
    // mapping alone.
    std::memcpy(text, header, sizeof header - 1);
    std::uint8_t out[assets::message_field_bytes];
    assets::Diagnostic diagnostic;
    assets::Faults faults(&diagnostic, 1);
    const bool accepted = assets::parse_message(text, size, out, faults);
    ::munmap(memory, size);
    // The mapping is given back before the first assertion that could leave the test early, so a
    // failure does not keep it. The diagnostic can still be formatted afterwards, since its rule
    // is text held in the struct and not a pointer into the mapping.
    ASSERT_FALSE(accepted);
    EXPECT_EQ(formatted("message.txt", diagnostic),
              "message.txt:2:1: control character 0 is not a character of the font" + made::font_has);
    // One for each column a text line may sensibly have, and its length.
    EXPECT_EQ(faults.count(), 80 + 1);
}

// A line that starts with a space is placed as it stands, any other is centred in the 17 positions
// the window shows. "credit" leaves 11 spare positions, 5 to its left and 6 to its right;
// positions 17 and 18 stay blank as well, which makes the 8 spaces before the ';'.
TEST(ParseMessage, CentresPlainLinesAndPlacesIndentedOnesAsWritten) {
    std::vector<std::string> lines = lines_of(built_in_message());
    for (std::string& line : lines) {
        if (line == "raster jane") line = "   raster jane";
        if (line == "credits") line = "credit";  // six characters: the odd spare space goes right
    }
    Field bytes{};
    ASSERT_EQ(parsed(joined(lines), &bytes), "accepted");
    // Page and line count from 0 here. A page is 6 lines of 20 bytes and one end byte, 121 in all,
    // so line(2, 5) begins at byte 242 + 100 = 342, the sixth line of the third page. This holds
    // as long as every earlier page has six lines.
    const auto line = [&](int page, int j) {
        return std::string(bytes.begin() + 121 * page + 20 * j, bytes.begin() + 121 * page + 20 * j + 20);
    };
    EXPECT_EQ(line(2, 5), "   raster jane     ;");
    EXPECT_EQ(line(3, 0), "     credit        ;");
}

TEST(BoardName, IsTheSecondLineOfTheFirstPageWithoutItsSpaces) {
    // The length comes from the struct, so the name is read without relying on a terminator after
    // its text.
    const auto name = [](const assets::BoardName& board) {
        return std::string(reinterpret_cast<const char*>(board.text), std::size_t(board.length));
    };
    EXPECT_EQ(name(assets::board_name(builtin::scroll_text.data())), "phosphor bbs");
    std::vector<std::string> lines = lines_of(built_in_message());
    for (std::string& line : lines) {
        // Two spaces in front place the line as written. The name that comes back has lost them
        // and the padding behind, but keeps the spaces between its words.
        if (line == "phosphor bbs") line = "  the dark side";
    }
    Field bytes{};
    ASSERT_EQ(parsed(joined(lines), &bytes), "accepted");
    EXPECT_EQ(name(assets::board_name(bytes.data())), "the dark side");
    // The name must come from the first page even when that page has no second line: "second", the
    // next line of the message, stands on page 2 and must not be taken.
    ASSERT_EQ(parsed("== page 1 ==\n  alone\n== page 2 ==\nsecond\nthird\n", &bytes), "accepted");
    EXPECT_EQ(name(assets::board_name(bytes.data())), "alone")
        << "a first page of one line names the board there";
}

// One edit to the built-in text and the single fault it must cause. The line is found by its
// wording and not by its number, so the cases survive a line being added above it in the text
// file.
struct MessageFault {
    const char* name;
    const char* line;         // the first line of the built-in text that reads so
    const char* replacement;  // its new text, may be several lines; nullptr removes it
    bool cut;                 // and everything after it
    int line_offset;          // of the line blamed, from the line replaced
    const char* expected;     // "COLUMN: RULE" at that line, or ": RULE" for the text as a whole
    bool classic = false;     // a rule of the built-in advert only: the text form takes it
};

void PrintTo(const MessageFault& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "line", c.line, "replacement", c.replacement, "cut", c.cut,
                                "line_offset", c.line_offset, "expected", c.expected);
}

// Columns count characters from 1: in "you got this From" thirteen characters come before the 'F',
// hence 14. A case with several new lines blames one of them through line_offset: in "seventeen
// pages" the date is followed by two lines for each of pages 5 to 17, so the header of page 17
// stands 1 + 2 * 12 = 25 lines below it. An expected text that starts with ':' blames the message
// as a whole and ignores the offset.
const MessageFault message_faults[] = {
    {"a capital letter", "you got this from", "you got this From", false, 0,
     "14: 'F' is not a character of the font (the font has no capitals)"},
    {"a tab", "cathode", "\tcathode", false, 0, "1: control character 9 is not a character of the font"},
    {"a letter of no strip", "cathode", "cathode \u0142", false, 0,
     "9: '\u0142' (U+0142) is not a character of the font"},
    {"a byte of latin-1", "cathode", "caf\xe9", false, 0, "4: E9h is not UTF-8: save the text as UTF-8"},
    {"a centred line of 19 characters", "phosphor bbs", "phosphor bbs 24 hrs", false, 0,
     "18: line too long: 19 characters, at most 17 fit in the window"},
    {"an indented line of 20 positions", "where the glow", "  where the glow all", false, 0,
     "20: line too long: 20 positions, a line has 19"},
    {"an indented line reaching position 17", "and the lines", "     and the lines", false, 0,
     "18: positions 17-18 must be blank, the window does not show them"},
    {"a page of seven lines", "raster jane", "raster jane\nthe night owl", false, 1,
     "1: page 3 has more than 6 lines, at most 6 fit in the window"},
    {"a missing page header", "== page 4 ==", nullptr, false, 0,
     "1: page 3 has more than 6 lines, at most 6 fit in the window"},
    {"seventeen pages", "24/11/1994",
     "24/11/1994\n== page 5 ==\na\n== page 6 ==\na\n== page 7 ==\na\n== page 8 ==\na\n== page 9 ==\na\n"
     "== page 10 ==\na\n== page 11 ==\na\n== page 12 ==\na\n== page 13 ==\na\n== page 14 ==\na\n"
     "== page 15 ==\na\n== page 16 ==\na\n== page 17 ==\na",
     false, 25,
     "1: a message has at most 16 pages: the programs hold a message of 1936 bytes, 16 pages of 6 lines"},
    {"a page header without its lines", "24/11/1994", "24/11/1994\n== page 5 ==", false, 1,
     "1: page 5 has no line: a page has 1 to 6"},
    {"pages out of order", "== page 2 ==", "== page 3 ==", false, 0,
     "1: expected the page header '== page 2 =='"},
    {"a page number with a leading zero", "== page 2 ==", "== page 02 ==", false, 0,
     "1: expected the page header '== page 2 =='"},
    {"text before the first page", "== page 1 ==", "stray\n== page 1 ==", false, 0,
     "1: text before the first page header '== page 1 =='"},
    {"a blank line before the first page", "== page 1 ==", "\n== page 1 ==", false, 0,
     "1: text before the first page header '== page 1 =='"},
    {"a page of five lines", "afterglow", nullptr, false, 0,
     ": the built-in message is 4 pages of 6 lines, not 4 pages of 6, 6, 5 and 6 lines", true},
    {"three pages", "== page 4 ==", nullptr, true, 0,
     ": the built-in message is 4 pages of 6 lines, not 3 pages of 6, 6 and 6 lines", true},
    {"text on page 1, line 3", "", "open all night", false, 0, "1: page 1, line 3 must be blank", true},
    {"a blank where the board is named", "phosphor bbs", "", false, 0,
     "1: page 1, line 2 must not be blank: it names the board", true},
    {"a letter in a phone number", "0311-555-2049", "0311-555-20a9", false, 0,
     "12: page 1, line 5 must be a phone number, digit groups joined by hyphens", true},
    {"two hyphens in a phone number", "0311-555-7311", "0311--555-7311", false, 0,
     "5: page 1, line 6 must be a phone number, digit groups joined by hyphens", true},
    {"a phone number of one group", "0311-555-2048", "03115552048", false, 0,
     "1: page 1, line 4 must be a phone number, digit groups joined by hyphens", true},
    {"a phone number ending in a hyphen", "0311-555-2048", "0311-555-", false, 0,
     "9: page 1, line 4 must be a phone number, digit groups joined by hyphens", true},
    {"a blank line in the slogan", "never fades", "", false, 0,
     "1: page 2, line 2 must not be blank: the slogan and the call to action fill the page", true},
    {"a rule broken by a dot", "----------------", "--------.-------", false, 0,
     "9: page 3, line 3 must be a rule of hyphens", true},
    {"a missing operator", "raster jane", "", false, 0,
     "1: page 3, line 6 must not be blank: it names an operator of the board", true},
    {"a missing heading on page 4", "credits", "", false, 0,
     "1: page 4, line 1 must not be blank: it is a heading", true},
    {"a missing rule on page 4", "-----------------", "", false, 0,
     "1: page 4, line 2 must be a rule of hyphens", true},
    {"a credit for something else", "logo........pixie", "art.........pixie", false, 0,
     "1: page 4, line 4 must credit the logo: 'logo', a run of dots and a name", true},
    {"a credit without dots", "font........quill", "font quill", false, 0,
     "5: page 4, line 5 must credit the font: 'font', a run of dots and a name", true},
    {"a credit without a name", "code.......vector", "code.............", false, 0,
     "18: page 4, line 3 must credit the code: 'code', a run of dots and a name", true},
    {"a credit with a dot in its name", "logo........pixie", "logo.......pixie.", false, 0,
     "17: page 4, line 4 must credit the logo: 'logo', a run of dots and a name", true},
    {"a thirteenth month", "24/11/1994", "24/13/1994", false, 0,
     "4: page 4, line 6 must be a date, day/month/year such as 24/11/1994", true},
    {"a two-digit year", "24/11/1994", "24/11/94", false, 0,
     "9: page 4, line 6 must be a date, day/month/year such as 24/11/1994", true},
    {"a date joined by hyphens", "24/11/1994", "24-11-1994", false, 0,
     "3: page 4, line 6 must be a date, day/month/year such as 24/11/1994", true},
};

// Each suite has a fixture of its own because the list of cases is tied to the fixture's name;
// sharing one would run every list through every test.
class BrokenMessage : public testing::TestWithParam<MessageFault> {};

// The text form refuses what no advert may hold; the built-in advert's own
// rules refuse the rest, which a made advert may hold.
TEST_P(BrokenMessage, IsRefusedAtTheLineThatBreaksItsRule) {
    const MessageFault& fault = GetParam();
    std::vector<std::string> lines = lines_of(built_in_message());
    std::size_t index = 0;
    while (index < lines.size() && lines[index] != fault.line) ++index;
    // Stops the test when the text file no longer holds the wording, before lines[index] would
    // reach past the end.
    ASSERT_LT(index, lines.size()) << "the built-in text has no line '" << fault.line << "'";
    if (fault.cut) {
        // Drops the line found along with all that follow: cutting at "== page 4 ==" leaves three
        // whole pages.
        lines.resize(index);
    } else if (fault.replacement) {
        // A replacement with line breaks in it stays one element of the vector. joined writes it
        // out unchanged, and the parser then sees several lines.
        lines[index] = fault.replacement;
    } else {
        // The following line moves up into the place of the removed one, so with an offset of 0
        // the blame falls on that line. Without "== page 4 ==" it is the next heading, now the
        // seventh line of page 3.
        lines.erase(lines.begin() + std::ptrdiff_t(index));
    }
    // Lines of a text are numbered from 1 and the vector from 0, hence the 1 added.
    const int blamed = int(index) + 1 + fault.line_offset;
    // A case's one character the font lacks is the run's first, which names
    // what the font has.
    const std::string lacking =
        std::strstr(fault.expected, "is not a character of the font") ? made::font_has : "";
    const std::string expected =
        (fault.expected[0] == ':' ? std::string("message.txt") + fault.expected
                                  : "message.txt:" + std::to_string(blamed) + ":" + fault.expected) +
        lacking;
    // Both forms of parsing are checked for each case. A fault of the text form must read the same
    // in both, while one marked `classic` must vanish without the classic rules. That pins down
    // which set of rules a check belongs to, so moving a check from one to the other fails here.
    EXPECT_EQ(parsed_classic(joined(lines)), expected);
    EXPECT_EQ(parsed(joined(lines)), fault.classic ? "accepted" : expected);
}

INSTANTIATE_TEST_SUITE_P(OneFaultEach, BrokenMessage, testing::ValuesIn(message_faults),
                         testing_support::case_name);

// A comment line does not count as content, so this text is as empty as one of no bytes. The fault
// still needs a place and gets the start of the text.
TEST(ParseMessage, RefusesAnEmptyText) {
    EXPECT_EQ(parsed("# only a comment\n"),
              "message.txt:1:1: the message has no page: it starts with the header '== page 1 =='");
}

TEST(ParseMessage, ListsEveryFaultOfTheTextAtOnce) {
    // Broken so that one fault does not hide the next. On the third line 'é' takes two bytes but
    // one column and is in the font, so 'ł' is at column 12 and the lone E9h at 13. The header "==
    // page 3 ==" is refused where page 2 is due, yet still opens the second page; that page is
    // then found empty, and page 3 is expected next.
    const std::string text =
        "stray\n"
        "== page 1 ==\n"
        "Caps and \xc3\xa9 \xc5\x82\xe9\n"
        "a line far too long for the window\n"
        "== page 3 ==\n"
        "== page 4 ==\n"
        "1\n2\n3\n4\n5\n6\n7\n8\n";
    // Eight faults fill the room that `parsed` has. The ninth, the last page running past six
    // lines, appears in the count alone, and eight lines there make one fault and not two.
    EXPECT_EQ(parsed(text),
              "message.txt:1:1: text before the first page header '== page 1 =='\n"
              "message.txt:3:1: 'C' is not a character of the font (the font has no capitals)" +
                  made::font_has +
                  "\n"
                  "message.txt:3:12: '\u0142' (U+0142) is not a character of the font\n"
                  "message.txt:3:13: E9h is not UTF-8: save the text as UTF-8\n"
                  "message.txt:4:18: line too long: 34 characters, at most 17 fit in the window\n"
                  "message.txt:5:1: expected the page header '== page 2 =='\n"
                  "message.txt:6:1: expected the page header '== page 3 =='\n"
                  "message.txt:6:1: page 2 has no line: a page has 1 to 6\n"
                  "and 1 more");
}

TEST(ParseMessage, TakesOneToSixteenPagesOfOneToSixLines) {
    struct Case {
        const char* name;
        // The number of lines of each page, in page order; the same list is compared with
        // message_shape's answer below.
        std::vector<int> lines;
    };
    const Case cases[] = {{"one page of one line", {1}},
                          {"short pages", {3, 1, 6, 2}},
                          {"sixteen pages of six lines", std::vector<int>(16, 6)}};
    for (const Case& c : cases) {
        std::string text = "# a comment\n";
        for (std::size_t p = 0; p < c.lines.size(); ++p) {
            text += "== page " + std::to_string(p + 1) + " ==\n";
            // The bar has the rest of its line placed from position 0. Without it "p1 l1" would be
            // centred and start at position 6. The second line of a page is left empty, so a blank
            // line inside a page has to be counted as a line and not skipped.
            for (int j = 0; j < c.lines[p]; ++j)
                text += j == 1 ? "\n" : "|p" + std::to_string(p + 1) + " l" + std::to_string(j + 1) + "\n";
        }
        Field bytes{};
        ASSERT_EQ(parsed(text, &bytes), "accepted") << c.name;
        // Page after page, each line's 20 bytes, DBh after each page but the
        // last, '+' after it, then 0 bytes.
        std::string want;
        for (std::size_t p = 0; p < c.lines.size(); ++p) {
            for (int j = 0; j < c.lines[p]; ++j) {
                // Must build the same wording as the text above, without the bar. "p1 l1" is 5
                // characters, so 14 spaces and the ';' make up its 20 bytes.
                std::string line = j == 1 ? "" : "p" + std::to_string(p + 1) + " l" + std::to_string(j + 1);
                want += line + std::string(19 - line.size(), ' ') + ";";
            }
            want += p + 1 == c.lines.size() ? '+' : '\xDB';
        }
        // Fills the rest of the field with zero bytes. Sixteen pages of six lines leave none to
        // fill: 16 * 121 is the whole 1936 bytes.
        want.resize(bytes.size(), '\0');
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), want) << c.name;
        // The shape is worked out from the bytes alone, by their end marks, so this checks that
        // the marks written by the parser are enough to find every page again.
        const assets::MessageShape shape = assets::message_shape(bytes.data(), bytes.size());
        EXPECT_TRUE(shape.whole) << c.name;
        EXPECT_EQ(std::vector<int>(shape.lines, shape.lines + shape.pages), c.lines) << c.name;
        // The text form of those bytes reads back to them.
        char form[assets::message_text_max_bytes];
        const std::size_t length = assets::format_message(bytes.data(), bytes.size(), form, sizeof form);
        // Has to hold before the text is used: a length at or past the buffer's size would make
        // the string below read beyond `form`.
        ASSERT_LT(length, sizeof form) << c.name;
        Field again{};
        ASSERT_EQ(parsed(std::string(form, length), &again), "accepted") << c.name << ":\n" << form;
        EXPECT_EQ(again, bytes) << c.name;
    }
}

// Lines of the second strip's characters, written in UTF-8, are stored a
// byte a character (80h + the cell), placed as ASCII lines are, and written
// back by format_message to text that reads back to the same bytes.
TEST(ParseMessage, StoresTheSecondStripsCharactersAsTheirCells) {
    // `first` is spelled out and not worked out by the test, so the centring is checked against a
    // fixed number: "1:105/42" has 8 characters, leaves 9 of 17 spare and starts at position 4.
    struct Case {
        const char* name;
        const char* line;    // as written in the text form
        int first;           // the position its first character is placed at
        const char* stored;  // the placed characters as stored, from `first`
    };
    // Some stored texts are split into two literals because a \x escape takes in every hexadecimal
    // digit after it: "\x80" followed directly by "23" would be read as one escape, \x8023, too
    // large for a char. The same goes for the 'c' after \x90. Where the next character is no such
    // digit, as in "\x8Ckettle", one literal will do.
    const Case cases[] = {
        {"a telnet address", "kettle.example:23", 0,
         "kettle.example\x80"
         "23"},
        {"a telnet address written indented", " telnet kettle:23", 1,
         "telnet kettle\x80"
         "23"},
        {"an e-mail", "sysop@kettle.org", 0, "sysop\x8Ckettle.org"},
        {"a fidonet node", "1:105/42", 4,
         "1\x80"
         "105/42"},
        {"an apostrophe", "the sysop's den", 1, "the sysop\x83s den"},
        {"the control marks typed", "a; b+c", 5,
         "a\x81 b\x90"
         "c"},
        {"signs", "\"?()[]<>#&*=_%$", 1, "\x84\x85\x86\x87\x88\x89\x8A\x8B\x8D\x8E\x8F\x91\x92\x93\x94"},
        {"letters with marks",
         "\u00E9\u00E8\u00EA\u00E0\u00E1\u00ED\u00F3\u00FA\u00FB\u00E4\u00F6\u00FC\u00DF\u00F1\u00E7\u00E5"
         "\u00F8",
         0, "\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F\xA0\xA1\xA2\xA3\xA4\xA5\xA6"},
        {"the euro and \u00E6", "5 \u20AC \u00E6", 6, "5 \x95 \xA7"},
        {"a centred line that reads as a comment", "# 1", 7, "\x8D 1"},
        {"a centred rule of equals signs", "=====", 6, "\x91\x91\x91\x91\x91"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A line that starts as a comment or a header is written after the bar.
        const std::string written = c.line[0] == '#' || c.line[0] == '='
                                        ? std::string("|") + std::string(std::size_t(c.first), ' ') + c.line
                                        : c.line;
        Field bytes{};
        ASSERT_EQ(parsed("== page 1 ==\n" + written + "\n", &bytes), "accepted");
        // The position, the stored characters, then blanks up to 19 and the end marks: ';' for the
        // line and '+' for the message, since its one page is also the last. "# 1" gives 7 blanks,
        // 3 characters and 9 blanks. Text longer than 19 characters would make the count of blanks
        // wrap round.
        std::string want = std::string(std::size_t(c.first), ' ') + c.stored;
        want += std::string(19 - want.size(), ' ') + ";+";
        // Compares the 21 bytes of the one line and its end mark; the zero bytes behind them are
        // left to the comparison of whole fields below.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(want.size())), want);
        char form[assets::message_text_max_bytes];
        const std::size_t length = assets::format_message(bytes.data(), bytes.size(), form, sizeof form);
        ASSERT_LT(length, sizeof form);
        Field again{};
        // For the lines that begin with '#' or '=' this also shows that format_message writes them
        // in a form the parser takes for text and not for a comment or a header.
        ASSERT_EQ(parsed(std::string(form, length), &again), "accepted") << form;
        EXPECT_EQ(again, bytes) << form;
    }
}

// The longest text form, every position the euro sign (3 bytes of UTF-8),
// fits the room format_message promises.
TEST(FormatMessage, WritesTheLongestMessageWithinItsRoom) {
    Field bytes{};
    // 95h is the cell of the euro sign, and 17 is the widest a line may be. The signs alone come
    // to 16 * 6 * 17 * 3 = 4896 bytes of text, to which the headers and line breaks are added, so
    // message_text_max_bytes must be larger than that.
    std::vector<std::vector<std::string>> pages(16, std::vector<std::string>(6, std::string(17, '\x95')));
    const std::vector<std::uint8_t> field = made::message_of(pages);
    std::copy(field.begin(), field.end(), bytes.begin());
    char form[assets::message_text_max_bytes];
    const std::size_t length = assets::format_message(bytes.data(), bytes.size(), form, sizeof form);
    // Strictly less, because the length leaves out the terminator, which needs a byte of its own.
    EXPECT_LT(length, sizeof form);
    Field again{};
    EXPECT_EQ(parsed(std::string(form, length), &again), "accepted");
    EXPECT_EQ(again, bytes);
}

// The 484 bytes with one changed, as a version-1 block read from a file
// could hold them: page P, line L and column C of its 20 bytes (21 for the
// end of a page).
struct ByteFault {
    const char* name;
    // Counted from the start of the message. Page P, line L, column C, each from 1, is at 121 * (P
    // - 1) + 20 * (L - 1) + C - 1.
    int offset;
    std::uint8_t value;
    const char* expected;
};

void PrintTo(const ByteFault& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "offset", c.offset, "value", c.value, "expected", c.expected);
}

const ByteFault byte_faults[] = {
    {"a line without its end", 121 + 40 + 19, 'x',
     "page 2, line 3, column 20: position 19 must be ';', the end of the line, not 'x'"},
    {"a first page ended like the message", 120, '+',
     "page 1, line 6, column 21: page 1 must end with DBh, the end of a page, not '+'"},
    {"a message ended like a page", 483, 0xDB,
     "page 4, line 6, column 21: the message must end with '+', not DBh"},
    {"a character in position 17", 17, 'a',
     "page 1, line 1, column 18: positions 17-18 must be blank, the window does not show them"},
    {"a capital letter", 242, 'Q',
     "page 3, line 1, column 1: 'Q' is not a character of the font (the font has no capitals)"},
    {"a zero byte", 363 + 20 + 3, 0, "page 4, line 2, column 4: 00h is not a character of the font"},
    {"a byte of the second strip", 363 + 20 + 3, 0x85,
     "page 4, line 2, column 4: '?' (85h) is not a character of the font"},
    {"text on page 1, line 3", 40 + 5, 'x', "page 1, line 3, column 6: page 1, line 3 must be blank"},
    {"a letter in a date", 363 + 100 + 5, 'o',
     "page 4, line 6, column 6: page 4, line 6 must be a date, day/month/year such as 24/11/1994"},
};

class BrokenScrollText : public testing::TestWithParam<ByteFault> {};

// These bytes go straight to the classic rules and not through the parser, so faults that no text
// could produce, such as a wrong end mark, can be tried. With no text behind them the places are
// given as page, line and column.
TEST_P(BrokenScrollText, IsRefusedAtTheLineAndPositionOfTheFault) {
    const ByteFault& fault = GetParam();
    // The 484-byte form, without the zero bytes that follow the four pages in the larger field;
    // its size is passed along, so the rules must accept this length too.
    std::array<std::uint8_t, assets::scroll_text_bytes> bytes = builtin::scroll_text_copy();
    bytes[std::size_t(fault.offset)] = fault.value;
    EXPECT_EQ(first_fault(
                  "advert",
                  [&](assets::Faults& f) { assets::classic_message_faults(bytes.data(), bytes.size(), f); }),
              std::string("advert: ") + fault.expected);
}

INSTANTIATE_TEST_SUITE_P(OneByteEach, BrokenScrollText, testing::ValuesIn(byte_faults),
                         testing_support::case_name);

// ---- The picture --------------------------------------------------------------

using Picture = std::array<std::uint8_t, assets::picture_bytes>;

// The picture is stored row by row, 320 bytes to a row: (200, 30) is byte 9800. Returns a
// reference, so it serves for reading and writing. An x of 320 or more is not caught and would
// land in a later row.
std::uint8_t& at(Picture& p, int x, int y) { return p[std::size_t(320 * y + x)]; }

// A glyph's cell moved by (dx, dy) within itself, paper filling behind it.
void move_glyph(Picture& p, int cell, int dx, int dy) {
    // The cell is copied out first because source and target are the same pixels: moving right in
    // place would read pixels that had already been overwritten.
    std::uint8_t cell_pixels[6][8];
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) cell_pixels[y][x] = at(p, 8 * cell + x, 78 + y);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // Looks back from the target to its source. With dx = 1 column 0 has no source and
            // becomes paper, column 7 receives the old column 6, and the old column 7 is lost.
            const int sx = x - dx, sy = y - dy;
            at(p, 8 * cell + x, 78 + y) = sx >= 0 && sx < 8 && sy >= 0 && sy < 6 ? cell_pixels[sy][sx] : 0;
        }
}

// Where the artwork of a glyph has its first ink: the column of a row, the
// row of a column, each counted in the cell.
int first_ink_column(int cell, int row) {
    // 80h, 128 in decimal, is the ink of the font strip. The -1 for a row without ink is no usable
    // column, so callers must ask for a row that has some. The same holds for first_ink_row and
    // its column.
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
    // A plain function pointer, so the lambdas in the table cannot capture anything; each one has
    // its coordinates written out.
    void (*change)(Picture&);
    // A string and not a pointer, because some of the expected texts are put together from the
    // artwork.
    std::string expected;
};

void PrintTo(const PictureFault& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "expected", c.expected);
}

// Glyph cells are 8 pixels wide, so x = 15 is column 7 of cell 1, the 'b', and x = 302 is column 6
// of cell 37, the hyphen. For the moved glyphs the pixel blamed depends on the artwork: the old
// column 6 of 'm' lands in column 7, so first_ink_row(12, 6) tells where the first broken pixel
// lies. These texts are built before main runs, so builtin::picture must hold its bytes by then.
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
         // Columns 0 to 6 of cell 2, the 'c', in its last row. Column 7 is paper already, as the
         // rule on the spacing column demands.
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
    // A fresh copy for each case, so that no change carries over to the next one.
    Picture picture = builtin::picture_copy();
    GetParam().change(picture);
    // An empty file name leaves no "name: " in front, which is why the expected texts begin with
    // the pixel.
    EXPECT_EQ(first_fault("", [&](assets::Faults& f) { assets::classic_picture_faults(picture.data(), f); }),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(OneFaultEach, BrokenPicture, testing::ValuesIn(picture_faults),
                         testing_support::case_name);

// Everything broken at once, as an editor shows it: every pixel that breaks
// a rule in reading order, then every glyph of the wrong shape; the count
// goes on past the room given.
TEST(PictureFaults, ListsEveryBrokenPixelThenEveryBrokenGlyph) {
    Picture picture = builtin::picture_copy();
    // Two pixels that break a rule by themselves and two that are legal ink or paper but spoil a
    // glyph's shape. All four are changed in reading order except that (5, 90) lies below both
    // glyphs: it is still listed ahead of them, because shapes are judged after all pixels.
    at(picture, 100, 30) = 0;
    at(picture, 5, 90) = 7;
    at(picture, 302, 81) = 128;
    at(picture, 313, 80) = 0;
    assets::Diagnostic kept[8];
    assets::Faults faults(kept, 8);
    assets::classic_picture_faults(picture.data(), faults);
    // Asserted, since the loop below reads four entries of `kept` and would otherwise show ones
    // that were not filled.
    ASSERT_EQ(faults.count(), 4);
    std::vector<std::string> lines;
    for (int i = 0; i < 4; ++i) lines.push_back(formatted("", kept[i]));
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "pixel (100, 30): index 0 inside the logo area",
                  "pixel (5, 90): index 7 in rows 84-99, which must be 0",
                  "pixel (302, 81): glyph '-' must be a solid block in rows 80-82, columns 0-5 of its cell",
                  "pixel (313, 80): glyph '.' must be a solid block in rows 80-82, columns 1-4 of its cell",
              }));

    // The same picture with room for one: the first fault and the total must not depend on how
    // much room there is.
    assets::Diagnostic first;
    assets::Faults one(&first, 1);
    assets::classic_picture_faults(picture.data(), one);
    EXPECT_EQ(one.count(), 4);
    EXPECT_EQ(one.kept(), 1);
    EXPECT_EQ(formatted("", first), lines[0]);

    // A new Faults on the array used before starts its count at 0, so the old entries still lying
    // there do not matter.
    assets::Faults none(kept, 8);
    assets::classic_picture_faults(builtin::picture.data(), none);
    EXPECT_EQ(none.count(), 0);
}

// ---- The palette --------------------------------------------------------------

struct PaletteFault {
    const char* name;
    int component;  // 3 * entry + 0, 1 or 2
    std::uint8_t value;
    const char* expected;
};

void PrintTo(const PaletteFault& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "component", c.component, "value", c.value, "expected",
                                c.expected);
}

// 3 * 8 + 0 is byte 24, the red of entry 8, and 3 * 3 + 2 is byte 11, the blue of entry 3. The
// values are the first ones refused: 32 where 31 is the limit, 64 where 63 is. In entries 22-255 a
// single component of 1 is already too much, and the diagnostic shows the whole colour.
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
    // Changes a copy of the stored palette, so each case starts again from the built-in colours.
    palette.rgb[GetParam().component] = GetParam().value;
    EXPECT_EQ(
        first_fault("palette", [&](assets::Faults& f) { assets::classic_palette_faults(palette.rgb, f); }),
        GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(OneFaultEach, BrokenPalette, testing::ValuesIn(palette_faults),
                         testing_support::case_name);

// ---- A made advert's rules -------------------------------------------------------

// A made advert's tables to change: the built-in ones in a version-2 block.
struct Made {
    Picture picture = builtin::picture_copy();
    assets::Palette palette = builtin::stored_palette();
    assets::WindowTable window = assets::red_window;
    Field message = builtin::message_field();
    // Holds pointers into this object and not copies. A Made must outlive the tables taken from
    // it, and a change made to it later shows through tables already handed out. The 2 is the
    // block's version, by which advert_faults picks its rules.
    assets::Tables tables() const { return {2, picture.data(), palette.rgb, window.bytes, message.data()}; }
};

// Every fault of the tables by `check`, a line each, or "kept".
std::string all_faults(const assets::Tables& tables, void (*check)(const assets::Tables&, assets::Faults&)) {
    // Six faults are kept; a case that causes more would have to expect an "and N more" at its
    // end.
    assets::Diagnostic kept[6];
    assets::Faults faults(kept, 6);
    check(tables, faults);
    return faults.count() == 0 ? "kept" : lines_of_faults("x.advert", faults);
}

// A message field of pages of lines, each line's text from position 0.
Field message_of(const std::vector<std::vector<std::string>>& pages) {
    // The bytes after the last page stay 0 because the field starts out cleared. The pages must
    // fit the 1936 bytes, since the copy has no check of its own: sixteen pages of six lines is
    // the most it can take.
    const std::vector<std::uint8_t> bytes = made::message_of(pages);
    Field field{};
    std::copy(bytes.begin(), bytes.end(), field.begin());
    return field;
}

// Serves two suites: one where the custom rules must accept the change, and one where `expected`
// lists each fault in the order it is found.
struct MadeChange {
    const char* name;
    void (*change)(Made&);
    const char* expected;  // every fault of a made advert's rules
};

void PrintTo(const MadeChange& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "expected", c.expected);
}

// What only describes the built-in artwork: the built-in advert's rules
// refuse it, a made advert's take it.
const MadeChange artwork_only[] = {
    {"index 0 in the logo", [](Made& m) { at(m.picture, 100, 30) = 0; }, "kept"},
    {"indices 22-31 in the logo", [](Made& m) { at(m.picture, 100, 30) = 22, at(m.picture, 101, 30) = 31; },
     "kept"},
    {"lettering outside the built-in logo's bounds", [](Made& m) { at(m.picture, 0, 0) = 9; }, "kept"},
    {"anything in the rows that never reach the screen",
     [](Made& m) {
         // Rows between and around the parts that are used: 0-63 is the logo as shown, 78-83 and
         // 86-91 are the two font strips. 200 is neither ink, paper nor a colour up to 31, so it
         // would be refused in any of those.
         for (const int y : {64, 76, 84, 85, 92, 99}) at(m.picture, 5, y) = 200;
     },
     "kept"},
    {"a glyph inking its spacing column", [](Made& m) { at(m.picture, 15, 81) = 128; }, "kept"},
    {"a glyph of another shape", [](Made& m) { move_glyph(m.picture, 1, 0, -1); }, "kept"},
    {"a colour brighter than 31", [](Made& m) { m.palette.rgb[3 * 8] = 63; }, "kept"},
    {"colours in entries 22-31", [](Made& m) { m.palette.rgb[3 * 30 + 2] = 40; }, "kept"},
    {"a message of one page of one line", [](Made& m) { m.message = message_of({{"bobs bbs"}}); }, "kept"},
    {"a message of sixteen pages",
     [](Made& m) {
         // The largest message the field can hold, 16 * 121 = 1936 bytes, with no zero byte left
         // behind its '+'.
         m.message =
             message_of(std::vector<std::vector<std::string>>(16, std::vector<std::string>(6, "line")));
     },
     "kept"},
    {"pages of other roles",
     [](Made& m) {
         // The first page has a blank second line, where the classic rules want the board's name,
         // and neither page has six lines.
         m.message = message_of({{"open all night", "", "telnet only"}, {"x"}});
     },
     "kept"},
};

class ArtworkRule : public testing::TestWithParam<MadeChange> {};

TEST_P(ArtworkRule, RefusesNoMadeAdvert) {
    Made made;
    GetParam().change(made);
    EXPECT_EQ(all_faults(made.tables(), assets::custom_faults), GetParam().expected);
    // Keeps the table honest: a change that the classic rules accept as well would not show any
    // difference between the two sets of rules.
    EXPECT_NE(all_faults(made.tables(), assets::classic_faults), "kept")
        << "the built-in advert's rules take it";
}

INSTANTIATE_TEST_SUITE_P(Cases, ArtworkRule, testing::ValuesIn(artwork_only), testing_support::case_name);

// What the intro needs to draw a made advert right, each broken.
const MadeChange broken_made[] = {
    {"an index above 31 where the logo reaches the screen",
     [](Made& m) {
         // 32 is the first index past the limit. The second pixel is the last one of the area,
         // right edge and row 63, so a check that stops a row or a column early misses it.
         at(m.picture, 100, 30) = 32;
         at(m.picture, 319, 63) = 255;
     },
     "x.advert: pixel (100, 30): index 32 above 31 in rows 0-63, which reach the screen\n"
     "x.advert: pixel (319, 63): index 255 above 31 in rows 0-63, which reach the screen"},
    {"a colour in each font strip",
     [](Made& m) {
         at(m.picture, 3, 80) = 1;
         // 81h differs from ink by a single bit, and row 91 is the last of the second strip, so
         // neither a test of the top bit alone nor one that ends a row early would pass.
         at(m.picture, 300, 91) = 0x81;
     },
     "x.advert: pixel (3, 80): index 1 in the font strip, which holds only ink 128 and paper 0\n"
     "x.advert: pixel (300, 91): index 129 in the second font strip, which holds only ink 128 and paper 0"},
    {"a level beyond the DAC and a stored colour where the intro makes its own",
     [](Made& m) {
         m.palette.rgb[3 * 31 + 1] = 64;
         m.palette.rgb[3 * 32] = 1;
         // The last byte of the palette. 63 is a level the DAC can show, but it is refused here
         // because the entries from 32 on must be black whatever the value.
         m.palette.rgb[3 * 255 + 2] = 63;
     },
     "x.advert: palette entry 31: green 64 is above 63, the DAC's highest level\n"
     "x.advert: palette entry 32: (1, 0, 0) is not black: entries 32-255 are made at start-up and stored "
     "black\n"
     "x.advert: palette entry 255: (0, 0, 63) is not black: entries 32-255 are made at start-up and stored "
     "black"},
    {"a tint beyond the DAC and past its target, and a reserved byte",
     [](Made& m) {
         // The limits differ by one: a target is a DAC level and ends at 63, while an amount runs
         // to 64, so 64 is refused in byte 0 but it takes 65 to break byte 5. Byte 15 is the last
         // of the reserved ones.
         m.window.bytes[0] = 64;
         m.window.bytes[5] = 65;
         m.window.bytes[15] = 1;
     },
     "x.advert: the window's tint: red target 64 is above 63, the DAC's highest level\n"
     "x.advert: the window's tint: blue amount 65 is above 64, all the way to the target\n"
     "x.advert: the window table's reserved bytes 6-15 must be 0, byte 15 is 1"},
    {"a character of no glyph and capitals",
     [](Made& m) {
         // Three ways to be no character: 'Q' is a capital, ':' has the code 80h and may not be
         // stored as ASCII, and A8h is one past the last code in use, A7h. 85h is a valid code,
         // but its cell, 85h - 80h = 5 and so columns 40-47, is empty in the built-in picture. The
         // 'q' causes no fault.
         m.message = message_of({{"Q:q", std::string(1, char(0x85)) + "\xA8"}});
     },
     "x.advert: page 1, line 1, column 1: 'Q' is not a character of the font (the font has no capitals)\n"
     "x.advert: page 1, line 1, column 2: ':' is not a character of the font: ':' is stored as 80h\n"
     "x.advert: page 1, line 2, column 1: '?' (85h) has no glyph: its cell in the second font strip (columns "
     "40-47, rows "
     "86-91) holds no ink, so it would be typed as nothing\n"
     "x.advert: page 1, line 2, column 2: A8h is not a character of the font"},
    {"a glyph wiped from the first strip",
     [](Made& m) {
         // Clears cell 0, the 'a', in all six rows of the strip. An empty cell is no fault by
         // itself: what is refused is each place where the message types it, so "abba" gives two
         // faults.
         for (int y = 78; y < 84; ++y)
             for (int x = 0; x < 8; ++x) at(m.picture, x, y) = 0;
         m.message = message_of({{"abba"}});
     },
     "x.advert: page 1, line 1, column 1: 'a' has no glyph: its cell in the font strip (columns 0-7, rows "
     "78-83) "
     "holds no ink, so it would be typed as nothing\n"
     "x.advert: page 1, line 1, column 4: 'a' has no glyph: its cell in the font strip (columns 0-7, rows "
     "78-83) "
     "holds no ink, so it would be typed as nothing"},
    {"text in positions 17 and 18", [](Made& m) { m.message = message_of({{"                  x"}}); },
     "x.advert: page 1, line 1, column 19: positions 17-18 must be blank, the window does not show them"},
    {"a line without its end",
     [](Made& m) {
         m.message = message_of({{"a", "b"}});
         // Byte 19 is the end mark of the first line, which the diagnostic names as column 20.
         m.message[19] = 'c';
     },
     "x.advert: page 1, line 1, column 20: position 19 must be ';', the end of the line, not 'c'"},
    {"a page of seven lines", [](Made& m) { m.message = message_of({std::vector<std::string>(7, "a")}); },
     "x.advert: page 1, line 6, column 21: page 1 must end after its 6 lines with DBh or '+', not 'a'"},
    {"a page without lines",
     [](Made& m) {
         // The empty page is written as an end mark alone. It has no line to name, so its fault is
         // placed at the page.
         m.message = message_of({{"a"}, {}, {"b"}});
     },
     "x.advert: page 2: page 2 has no line: a page has 1 to 6"},
    {"seventeen pages",
     [](Made& m) {
         // Seventeen pages of one line, 21 bytes each: 19 blanks, ';' and the end mark. Page 16
         // ends at byte 21 * 15 + 20 = 335 with DBh where the message must stop, so all 21 bytes
         // of the next page, from 336 on, count as left over.
         m.message = [] {
             Field field{};
             for (int p = 0; p < 17; ++p) {
                 std::fill(field.begin() + 21 * p, field.begin() + 21 * p + 19, ' ');
                 field[std::size_t(21 * p + 19)] = ';';
                 field[std::size_t(21 * p + 20)] = p == 16 ? '+' : 0xDB;
             }
             return field;
         }();
     },
     "x.advert: page 16: page 16 must end with '+', the end of the message: a message has at most 16 pages\n"
     "x.advert: the message's field holds 0 bytes after the '+' that ends it: 21 bytes are not 0, the first "
     "at byte 336"},
    {"a message without its end",
     [](Made& m) {
         m.message = message_of({{"a"}, {"b"}});
         // Two pages of one line take 42 bytes, so byte 41 is the '+' that ends the message. With
         // it cleared nothing but zero bytes follows the last ';'.
         m.message[41] = 0;
     },
     "x.advert: page 2: the message must end with '+', but from byte 41 on its field holds only 0 bytes"},
    {"a byte after the end", [](Made& m) { m.message[1000] = 'x'; },
     "x.advert: the message's field holds 0 bytes after the '+' that ends it: 1 byte is not 0, the first at "
     "byte 1000"},
};

class BrokenMadeAdvert : public testing::TestWithParam<MadeChange> {};

TEST_P(BrokenMadeAdvert, IsRefusedWithEveryFaultAtItsPlace) {
    Made made;
    GetParam().change(made);
    EXPECT_EQ(all_faults(made.tables(), assets::custom_faults), GetParam().expected);
    // Goes through the entry point that chooses rules by version, which for version 2 must come to
    // the same faults as the custom rules called directly.
    EXPECT_EQ(all_faults(made.tables(), assets::advert_faults), GetParam().expected)
        << "a version-2 block's rules";
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenMadeAdvert, testing::ValuesIn(broken_made), testing_support::case_name);

TEST(MadeAdvert, OfTheBuiltInTablesKeepsTheBuiltInAdvertsRulesToo) {
    // The classic rules on a version-2 block: its message field holds the
    // four pages, then 0 bytes.
    Made made;
    EXPECT_EQ(all_faults(made.tables(), assets::classic_faults), "kept");
    // Byte 600 lies past the 484 bytes of the four pages, where a version-1 block has nothing at
    // all, so this rule concerns the larger field alone.
    made.message[600] = 'x';
    EXPECT_EQ(all_faults(made.tables(), assets::classic_faults),
              "x.advert: the built-in message is 4 pages, and the 1936-byte field holds 0 bytes after them: "
              "1 byte is "
              "not 0, the first at byte 600");
}

// ---- The diagnostic as text -----------------------------------------------------

TEST(FormatDiagnostic, NamesThePlaceItHolds) {
    assets::Diagnostic message;
    message.line = 14;
    message.column = 3;
    std::snprintf(message.rule, sizeof message.rule, "a rule");
    assets::Diagnostic unplaced = message;
    // Lines and columns count from 1, so 0 is free to mean that there is no place to name.
    unplaced.line = unplaced.column = 0;
    assets::Diagnostic in_bytes = message, in_a_page = unplaced;
    in_bytes.page = in_a_page.page = 5;
    EXPECT_EQ(formatted("message.txt", message), "message.txt:14:3: a rule");
    EXPECT_EQ(formatted("message.txt", unplaced), "message.txt: a rule");
    EXPECT_EQ(formatted(nullptr, message), "14:3: a rule");
    EXPECT_EQ(formatted(nullptr, unplaced), "a rule");
    EXPECT_EQ(formatted("x.advert", in_bytes), "x.advert: page 5, line 14, column 3: a rule");
    EXPECT_EQ(formatted("x.advert", in_a_page), "x.advert: page 5: a rule");
    EXPECT_EQ(formatted(nullptr, in_bytes), "page 5, line 14, column 3: a rule");
}

TEST(FormatDiagnostic, CutsToFitAndAlwaysTerminates) {
    assets::Diagnostic diagnostic;
    diagnostic.palette_entry = 200;
    std::snprintf(diagnostic.rule, sizeof diagnostic.rule, "(1, 2, 3) is not black");
    char out[16];
    // Filled with a known character so that a write past the room given can be seen.
    std::fill(std::begin(out), std::end(out), 'x');
    // Room for 12 allows 11 characters and the terminator: "palette: " takes 9 of them and two are
    // left for the place. The return value counts what was written and not what the full text
    // would have needed.
    EXPECT_EQ(assets::format_diagnostic("palette", diagnostic, out, 12), 11u);
    EXPECT_STREQ(out, "palette: pa");
    // The first byte past the room, at index 12, must still hold its filler.
    EXPECT_EQ(out[12], 'x');
    // With no room not even a terminator may be written, so the 'p' from the call before must
    // still be there.
    EXPECT_EQ(assets::format_diagnostic("palette", diagnostic, out, 0), 0u);
    EXPECT_EQ(out[0], 'p');
}

}  // namespace
