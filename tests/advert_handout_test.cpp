// What a sysop hands out, as words and dates: FILE_ID.DIZ, the words of a
// page made for a board, the archive's date.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/advert/archive.hpp"
#include "host/advert/file_id.hpp"
#include "host/advert/page_text.hpp"
#include "support/builtin_advert.hpp"
#include "support/made_advert.hpp"

namespace {

using Message = std::array<std::uint8_t, assets::scroll_text_bytes>;

// Line `line` (0-23, through the pages) of a copy of the built-in message
// set to `text` (UTF-8, as stored) from position 0; the rules need not hold.
void set_line(Message& message, int line, const std::string& text) {
    std::uint8_t* bytes = message.data() + (line / assets::page_lines) * assets::page_bytes +
                          (line % assets::page_lines) * assets::line_bytes;
    // Converted before it is measured: an accented letter takes two bytes in UTF-8, so the length
    // of `text` itself could be too long.
    const std::string line_bytes = made::stored(text);
    // Blanks the 19 positions first, so nothing of the old line shows behind a shorter text and an
    // empty text gives a blank line. Whatever follows those 19 bytes stays as it was.
    std::memset(bytes, ' ', 19);
    // Text past 19 stored characters is cut, so a long line cannot run into the next one.
    std::memcpy(bytes, line_bytes.data(), std::min<std::size_t>(line_bytes.size(), 19));
}

// Splits a description at its CR LF pairs and drops them. A blank line comes back as an empty
// string, and an empty description gives no lines at all.
std::vector<std::string> lines_of(const std::string& diz) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < diz.size()) {
        const std::size_t end = diz.find("\r\n", at);
        // EXPECT_NE records the failure but does not leave the function, so the break below must
        // end the loop: npos + 2 wraps round to 1 and the search would begin again near the start.
        EXPECT_NE(end, std::string::npos) << "a line without CR LF at the end";
        if (end == std::string::npos) break;
        lines.push_back(diz.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// ---- FILE_ID.DIZ ----------------------------------------------------------------

TEST(HandoutFileId, SaysWhatTheFileIsAndHowToReachTheBoard) {
    // The first line is exactly 45 characters long up to "for", so the "a" that follows has to
    // wrap. The phone lines keep the message's order.
    EXPECT_EQ(advert::file_id_diz(builtin::scroll_text.data(), "phosphor bbs"),
              "An advert for phosphor bbs: a DOS program for\r\n"
              "a 386 with VGA. Esc leaves it.\r\n"
              "\r\n"
              "0311-555-2048\r\n"
              "0311-555-2049\r\n"
              "0311-555-7311\r\n");
}

// The boards' file lists show code page 437: the message's accented letters
// are written at their places there, those it lacks as the nearest ASCII.
TEST(HandoutFileId, WritesTheSecondStripsCharactersInCodePage437) {
    Message message = builtin::scroll_text_copy();
    for (int line = 0; line < 24; ++line) set_line(message, line, "");
    set_line(message, 9, " caf\u00E9 \u00F8l@k\u00E5.se");
    set_line(message, 10, " fido 1:105/42");
    const std::vector<std::string> lines =
        lines_of(advert::file_id_diz(message.data(), "k\u00F6ln \u20AC \u0142"));
    // Two lines of description, a blank one and the two addresses. ASSERT stops here when the
    // count is wrong, before the indexing below could read past the end.
    ASSERT_EQ(lines.size(), 5u);
    // The euro sign becomes three letters before the line is wrapped: with "EUR" counted as three
    // columns the line comes to exactly 45. The Polish letter ends up as a question mark.
    EXPECT_EQ(lines[0], "An advert for k\x94ln EUR ?: a DOS program for a");
    // The leading space is gone, and two of the accented letters have a code of their own while
    // the o with a stroke falls back to a plain o.
    EXPECT_EQ(lines[3], "caf\x82 ol@k\x86.se");
    EXPECT_EQ(lines[4], "fido 1:105/42");
}

TEST(HandoutFileId, FindsTheLinesThatGiveAnAddress) {
    // Many cases come in near pairs that show where the rule turns: 1:105/42 counts but 1:105 and
    // 1/105/42 do not, "ssh in tonight" counts but "dial in tonight" does not, and 24/11/1994 is
    // refused although it has more digits than 555 1234.
    const struct {
        const char* line;
        bool address;
    } cases[] = {
        {"0311-555-2048", true},
        {"555 1234", true},
        {"+49 (30) 555.123", true},
        {"telnet kettle.org", true},
        {"kettle.org 2323", true},
        {"ssh in tonight", true},
        {"www.kettle.org", true},
        {"bbs.kettle.org:23", true},
        {"sysop@kettle", true},
        {"http://kettle.org", true},
        {"24/11/1994", false},
        {"12-34", false},
        {"kettle.example:23", true},
        {"1:105/42", true},
        {"fido 2:240/5832.1", true},
        {"sysop@kettle.org", true},
        {"1:105", false},
        {"1/105/42", false},
        {"code.......vector", false},
        {"logo.pixie", false},
        {"dial in tonight", false},
        {"and leave a mark!", false},
        {"no. 1 in town", false},
        {"v1.5 is out", false},
        {"e.g. this one", false},
        {"...", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Message message = builtin::scroll_text_copy();
        for (int line = 0; line < 24; ++line) set_line(message, line, "");
        // One place in: a '+' at a line's first position would end the message.
        set_line(message, 9, std::string(" ") + c.line);
        const std::vector<std::string> found = advert::address_lines(message.data());
        // Compares the whole list, so a line found twice fails as well, and so does one that still
        // has its leading space.
        EXPECT_EQ(found, c.address ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    }
}

TEST(HandoutFileId, KeepsWithinTenLinesOfFortyFiveWhateverTheBoardAndTheMessage) {
    Message many = builtin::scroll_text_copy();
    // 24 numbers, 1000 to 1023, which is more than the description has room for.
    for (int line = 0; line < 24; ++line) set_line(many, line, "0311-555-" + std::to_string(1000 + line));
    const Message plain = builtin::scroll_text_copy();
    // A word longer than a whole line, so breaking at spaces alone cannot keep it within the
    // columns.
    const std::string long_word(60, 'k');
    const struct {
        const char* what;
        const Message* message;
        std::string board;
    } cases[] = {
        {"every line a phone number", &many, "kettle bbs"},
        {"a board's name of 60 letters", &many, long_word},
        {"a board's name of many words", &plain,
         "the very long name of the kettle bulletin board system up in the hills"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> lines = lines_of(advert::file_id_diz(c.message->data(), c.board));
        EXPECT_LE(lines.size(), std::size_t(advert::diz_lines));
        for (const std::string& line : lines)
            EXPECT_LE(line.size(), std::size_t(advert::diz_columns)) << line;
        ASSERT_FALSE(lines.empty());
        // rfind with position 0 only tries a match at the very start, so this asks whether the
        // line begins with these words, even when the board's name is too long to follow them.
        EXPECT_EQ(lines[0].rfind("An advert for", 0), 0u) << lines[0];
    }
    // The phone numbers that fit follow the blank line, in the message's order.
    const std::vector<std::string> lines = lines_of(advert::file_id_diz(many.data(), "kettle bbs"));
    ASSERT_EQ(lines.size(), std::size_t(advert::diz_lines));
    EXPECT_EQ(lines[3], "0311-555-1000");
    EXPECT_EQ(lines[9], "0311-555-1006");
}

TEST(HandoutFileId, TakesADescriptionWrittenByHandWithinTheLimits) {
    const std::string longest(45, 'x');
    std::string ten_lines;
    // Exactly as many lines as are allowed; the case with eleven goes one over.
    for (int i = 0; i < 10; ++i) ten_lines += "a\n";
    const struct {
        const char* what;
        std::string text;
        std::string diz;  // empty: refused
        // Where a refusal points, both counted from 1. For accepted texts they are 0 and are not
        // compared.
        int line, column;
    } cases[] = {
        {"Unix line ends", "kettle bbs\nthe advert\n", "kettle bbs\r\nthe advert\r\n", 0, 0},
        {"DOS line ends", "kettle bbs\r\nthe advert\r\n", "kettle bbs\r\nthe advert\r\n", 0, 0},
        {"no line end at the end", "kettle bbs", "kettle bbs\r\n", 0, 0},
        {"blank lines at the end", "kettle bbs\n\n  \n", "kettle bbs\r\n", 0, 0},
        {"45 characters and code page 437", longest + "\n\xC4\xC4 box \xB3\n",
         longest + "\r\n\xC4\xC4 box \xB3\r\n", 0, 0},
        {"ten lines", ten_lines, "a\r\na\r\na\r\na\r\na\r\na\r\na\r\na\r\na\r\na\r\n", 0, 0},
        {"46 characters", longest + "y\n", "", 1, 46},
        {"eleven lines", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n", "", 11, 1},
        {"a tab", "kettle\tbbs\n", "", 1, 7},
        {"a control character", "ok\nkettle\x1b[1m\n", "", 2, 7},
        {"nothing but blank lines", "\n \n", "", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string diz;
        assets::Diagnostic diagnostic;
        const bool read = advert::read_file_id_diz(c.text.data(), c.text.size(), diz, diagnostic);
        // An empty `diz` in the table stands for a refusal, so one field gives both the expected
        // result and the expected text.
        EXPECT_EQ(read, !c.diz.empty()) << diagnostic.rule;
        if (read) {
            EXPECT_EQ(diz, c.diz);
        } else {
            EXPECT_EQ(diagnostic.line, c.line) << diagnostic.rule;
            EXPECT_EQ(diagnostic.column, c.column) << diagnostic.rule;
            EXPECT_NE(diagnostic.rule[0], '\0');
        }
    }
}

// ---- The archive's date ------------------------------------------------------------

TEST(HandoutArchive, DatesTheFilesByTheMessagesDate) {
    // Dates are read as day/month/year. One that does not exist (29/2/1995, 31/4/1995), a year of
    // two digits or a line that is no date gives 1 January 1980, as does a year before 1980. A
    // year past 2107 gives the last day of 2107, because a DOS date counts years from 1980 in
    // seven bits: 1980 + 127.
    const struct {
        const char* date_line;
        advert::ArchiveDate date;
    } cases[] = {
        {"24/11/1994", {1994, 11, 24}}, {"1/2/2003", {2003, 2, 1}},  {"29/2/1996", {1996, 2, 29}},
        {"29/2/1995", {1980, 1, 1}},    {"31/4/1995", {1980, 1, 1}}, {"1/1/1975", {1980, 1, 1}},
        {"31/12/2200", {2107, 12, 31}}, {"credits", {1980, 1, 1}},   {"24/11/94", {1980, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date_line);
        Message message = builtin::scroll_text_copy();
        set_line(message, 23, c.date_line);
        const advert::ArchiveDate date = advert::archive_date(message.data());
        EXPECT_EQ(date.year, c.date.year);
        EXPECT_EQ(date.month, c.date.month);
        EXPECT_EQ(date.day, c.date.day);
    }
    // The DOS form packs the years since 1980, the month and the day: 1994 - 1980 = 14, so the
    // value is 7168 + 352 + 24 = 7544.
    EXPECT_EQ(advert::dos_date(advert::archive_date(builtin::scroll_text.data())),
              (14 << 9) | (11 << 5) | 24);
}

// ---- The words of a made page ---------------------------------------------------

std::string intro_page() {
    // Opened as binary so that line ends arrive unchanged. A file that cannot be opened gives an
    // empty string, not an error.
    std::ifstream in(PHOSPHOR_SOURCE_DIR "/programs/page/index.html", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The page without the names of its own files, which may stay.
std::string without_file_names(std::string page) {
    for (const char* file : {"phosphor.js"}) {
        // Searches again from the start after each removal. Every round shortens the page, so the
        // loop ends.
        for (std::size_t at; (at = page.find(file)) != std::string::npos;) page.erase(at, std::strlen(file));
    }
    return page;
}

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t found = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++found;
    return found;
}

std::string lowercase(std::string text) {
    // tolower is undefined for negative values, which bytes above 127 are where char is signed,
    // hence the cast.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST(HandoutPage, NamesTheBoardEverywhereAndPhosphorOnlyInTheCredit) {
    Message message = builtin::scroll_text_copy();
    // Replaces the built-in board name, which contains "phosphor". The page's image description
    // quotes the message, so the old name would upset the count of that word below.
    set_line(message, 1, "  kettle bbs");
    // Holds all five characters that HTML text or a quoted attribute needs escaped: the
    // apostrophe, both angle brackets, the ampersand and the double quote.
    const std::string board = "Bob's <Kettle> & \"Co\"";
    const std::string escaped = "Bob&#39;s &lt;Kettle&gt; &amp; &quot;Co&quot;";
    for (const bool credit : {true, false}) {
        SCOPED_TRACE(credit ? "with the credit" : "--no-credit");
        // Read afresh in each round, because fill_page changes the page in place.
        std::string page = intro_page();
        std::string error;
        const std::string description = "Tea & <biscuits> for \"all\"";
        ASSERT_TRUE(advert::fill_page(page, advert::page_words(message.data(), &board, &description, credit),
                                      message.data(), error))
            << error;
        EXPECT_NE(page.find("<title>" + escaped + "</title>"), std::string::npos);
        EXPECT_NE(page.find("<meta property=\"og:title\" content=\"" + escaped + "\">"), std::string::npos);
        // The description goes into two attributes, so both places must have been filled and
        // escaped.
        EXPECT_EQ(count(page, "content=\"Tea &amp; &lt;biscuits&gt; for &quot;all&quot;\""), 2u);
        EXPECT_NE(page.find("<strong id=\"board\">" + escaped + "</strong>"), std::string::npos);
        EXPECT_NE(page.find("aria-label=\"The " + escaped + " intro; Esc or a tap ends it\""),
                  std::string::npos);
        // This text comes from the message and not from the name passed in, so it says "kettle
        // bbs". The first page's lines are joined by slashes, with its blank line and leading
        // spaces left out.
        EXPECT_NE(
            page.find(
                "<meta property=\"og:image:alt\" content=\"The intro&#39;s first page, over the waving "
                "logo: you got this from / kettle bbs / 0311-555-2048 / 0311-555-2049 / 0311-555-7311\">"),
            std::string::npos);
        const std::string credit_link =
            std::string("<a href=\"") + advert::home_page + "\">made with Phosphor</a>";
        EXPECT_EQ(count(page, credit_link), credit ? 1u : 0u);
        // Counted in lower case so that no spelling slips by. Without the credit the count must be
        // 0, so no mention may be left from the page's source.
        EXPECT_EQ(count(lowercase(without_file_names(page)), "phosphor"), credit ? 2u : 0u)
            << "Phosphor named outside the credit";
    }
    // Without a name or a description given, the message's name and a
    // description that names it.
    std::string page = intro_page();
    std::string error;
    ASSERT_TRUE(advert::fill_page(page, advert::page_words(message.data(), nullptr, nullptr, true),
                                  message.data(), error));
    EXPECT_NE(page.find("<title>kettle bbs</title>"), std::string::npos);
    EXPECT_NE(
        page.find("content=\"The kettle bbs intro: a full-screen VGA advert, running in your browser.\""),
        std::string::npos);
}

TEST(HandoutPage, RefusesAPageNotLaidOutAsTheIntros) {
    const std::string page = intro_page();
    // Each case damages one place in an otherwise good page. The erased lengths are those of the
    // tags: 7 characters for the title's, 18 for the credit's.
    const struct {
        const char* what;
        std::string page;
        const char* error;
    } cases[] = {
        {"no title", std::string(page).erase(page.find("<title>"), 7), "the page has no place for the title"},
        {"two captions", std::string(page).insert(page.find("</main>"), "<strong id=\"board\">x</strong>"),
         "the page has two places for the caption's name"},
        {"no credit", std::string(page).erase(page.find("<span id=\"credit\">"), 18),
         "the page has no place for the credit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // fill_page writes into its argument, so it gets a copy of the case's page.
        std::string made = c.page, error;
        EXPECT_FALSE(
            advert::fill_page(made, advert::page_words(builtin::scroll_text.data(), nullptr, nullptr, true),
                              builtin::scroll_text.data(), error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
