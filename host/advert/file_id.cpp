/*
 * Makes the description that goes into an archive, or checks one written by hand. The made one
 * starts with a fixed sentence about the board, then adds the message lines that look like
 * addresses, found by testing each line as a phone number and then word by word. Text is turned
 * into code page 437 before it is wrapped, so that one byte is one column when widths are counted.
 * Both ways end in lines closed by CR LF and keep to the same limits of lines and columns.
 */
#include "host/advert/file_id.hpp"

#include "host/advert/message_lines.hpp"

#include "assets/rules.hpp"
#include "assets/utf8.hpp"

namespace advert {

namespace {

// Text in UTF-8 as DOS's code page 437 writes it, the code page of the
// boards' file lists: ASCII as it is, the accented letters the message's
// font has at their places in the code page, the two it lacks (ø, €) as
// the nearest ASCII, anything else (or a byte that is not UTF-8) as '?'.
std::string cp437_of(const std::string& text) {
    struct Mapped {
        char32_t character;
        const char* cp437;
    };
    static const Mapped mapped[] = {
        {U'\u00E9', "\x82"}, {U'\u00E8', "\x8A"}, {U'\u00EA', "\x88"}, {U'\u00E0', "\x85"},
        {U'\u00E1', "\xA0"}, {U'\u00ED', "\xA1"}, {U'\u00F3', "\xA2"}, {U'\u00FA', "\xA3"},
        {U'\u00FB', "\x96"}, {U'\u00E4', "\x84"}, {U'\u00F6', "\x94"}, {U'\u00FC', "\x81"},
        {U'\u00DF', "\xE1"}, {U'\u00F1', "\xA4"}, {U'\u00E7', "\x87"}, {U'\u00E5', "\x86"},
        {U'\u00E6', "\x91"}, {U'\u00F8', "o"},    {U'\u20AC', "EUR"}};
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const assets::Utf8Character c = assets::read_utf8(text.data() + at, text.size() - at);
        // The step is the length the decoder reports, for a malformed sequence too, so it must be
        // at least 1 for the loop to end.
        at += std::size_t(c.length);
        if (c.valid && c.code_point < 0x80) {
            out += char(c.code_point);
            continue;
        }
        const char* written = "?";
        // The code point is compared only when the decoding was valid; otherwise the '?' stands.
        for (const Mapped& m : mapped)
            if (c.valid && m.character == c.code_point) written = m.cp437;
        out += written;
    }
    return out;
}

bool digit(char c) { return c >= '0' && c <= '9'; }
bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ') ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ') ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

// Digits and what groups them, and enough digits for a number one dials.
bool phone_number(const std::string& line) {
    int digits = 0;
    for (const char c : line) {
        if (digit(c))
            ++digits;
        else if (c != '-' && c != ' ' && c != '+' && c != '(' && c != ')' && c != '.')
            return false;
    }
    // Seven digits let 555-1234 through, while a short number such as 386 is left out. A date with
    // slashes has already failed on its first slash.
    return digits >= 7;
}

// Labels of letters, digits and hyphens joined by single dots, the last of
// two or more letters: bbs.kettle.org, kettle.org:2323 (a port after it).
bool host_name(std::string word) {
    // The port is cut off first, since its digits would fail the test of the last label:
    // kettle.org:2323 is judged as kettle.org.
    if (const std::size_t colon = word.find(':'); colon != std::string::npos) word.resize(colon);
    int labels = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = word.find('.', start);
        const std::string label =
            word.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // An empty label means a dot at either end or two in a row, so a sentence's last word with
        // its full stop is no host.
        if (label.empty()) return false;
        for (const char c : label)
            if (!letter(c) && !digit(c) && c != '-') return false;
        ++labels;
        if (dot == std::string::npos) {
            // The last label must be letters only, which keeps out numbers such as 3.14 and
            // versions such as v1.0.
            if (labels < 2 || label.size() < 2) return false;
            for (const char c : label)
                if (!letter(c)) return false;
            return true;
        }
        start = dot + 1;
    }
}

// A FidoNet node, zone:net/node with an optional .point: 1:105/42.
bool fidonet_node(const std::string& word) {
    const char* marks = ":/.";
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        const std::size_t start = at;
        while (at < word.size() && digit(word[at])) ++at;
        if (at == start) return false;
        // Ending after the third number or the fourth is a node. 1:105/42 reads 1, 105 and 42 and
        // ends at part 2, so it passes; 1:105 ends at part 1 and fails.
        if (at == word.size()) return part >= 2;
        if (part == 3 || word[at] != marks[part]) return false;
        ++at;
    }
    return false;
}

bool way_in(const std::string& word) {
    static const char* const words[] = {"telnet", "ssh", "rlogin", "www", "http", "https", "ftp", "gopher"};
    // The match is exact and in lower case: "telnet" counts, "Telnet" or "telnet:" does not.
    for (const char* known : words)
        if (word == known) return true;
    return word.find("://") != std::string::npos || word.find('@') != std::string::npos ||
           word.rfind("www.", 0) == 0;
}

// A credit of the last page: its word, then a run of dots.
bool credit(const std::string& line) {
    for (const char* word : {"code.", "logo.", "font."})
        if (line.rfind(word, 0) == 0) return true;
    return false;
}

bool address(const std::string& line) {
    // Credits are ruled out before the other tests, or a credit that names an e-mail or web
    // address would be listed as a way to reach the board.
    if (line.empty() || credit(line)) return false;
    if (phone_number(line)) return true;
    for (const std::string& word : words_of(line))
        if (way_in(word) || host_name(word) || fidonet_node(word)) return true;
    return false;
}

// The text cut into lines of at most diz_columns at its spaces; a word
// longer than a line is cut.
void wrap(const std::string& text, std::vector<std::string>& lines) {
    std::string line;
    for (std::string word : words_of(text)) {
        // A word over the limit starts on a line of its own and is cut into full lines: 100
        // characters give 45, 45 and a rest of 10 that the next word may join.
        while (word.size() > std::size_t(diz_columns)) {
            if (!line.empty()) lines.push_back(line);
            lines.push_back(word.substr(0, diz_columns));
            word.erase(0, diz_columns);
            line.clear();
        }
        // A word of exactly 90 characters is used up by the cuts and leaves nothing to add.
        if (word.empty()) continue;
        // The 1 is the space that would join the word to the line.
        if (!line.empty() && line.size() + 1 + word.size() > std::size_t(diz_columns)) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
}

// The result is false in every case, so a check can report its fault and fail in one return.
// Copying a string adds no end mark, so the rule is cut one short of the array and relies on the
// reset for its closing zero.
bool diz_fault(assets::Diagnostic& diagnostic, int line, int column, const std::string& rule) {
    diagnostic = {};
    diagnostic.line = line;
    diagnostic.column = column;
    rule.copy(diagnostic.rule, sizeof diagnostic.rule - 1);
    return false;
}

}  // namespace

std::vector<std::string> address_lines(const std::uint8_t* scroll_text) {
    std::vector<std::string> found;
    for (const std::vector<std::string>& page : message_pages(scroll_text))
        for (const std::string& line : page)
            if (address(line)) found.push_back(line);
    return found;
}

std::string file_id_diz(const std::uint8_t* scroll_text, const std::string& board) {
    std::vector<std::string> lines;
    wrap(cp437_of("An advert for " + board + ": a DOS program for a 386 with VGA. Esc leaves it."), lines);
    std::vector<std::string> addresses = address_lines(scroll_text);
    for (std::string& address : addresses) address = cp437_of(address);
    // The addresses after a blank line, as many as there is room for.
    if (!addresses.empty() && lines.size() + 2 <= std::size_t(diz_lines)) {
        // The room tested above is for this blank line and at least one more.
        lines.emplace_back();
        for (const std::string& address : addresses) {
            std::vector<std::string> wrapped;
            wrap(address, wrapped);
            // An address goes in whole or not at all, and the first that does not fit ends the
            // list, even if a later one is shorter.
            if (lines.size() + wrapped.size() > std::size_t(diz_lines)) break;
            lines.insert(lines.end(), wrapped.begin(), wrapped.end());
        }
    }
    // A long board name can wrap the opening sentence past the limit by itself; the extra lines
    // are dropped.
    if (lines.size() > std::size_t(diz_lines)) lines.resize(diz_lines);
    std::string diz;
    for (const std::string& line : lines) diz += line + "\r\n";
    return diz;
}

bool read_file_id_diz(const char* text, std::size_t size, std::string& diz, assets::Diagnostic& diagnostic) {
    std::vector<std::string> lines;
    std::string line;
    int number = 1, column = 1;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // CR LF and a bare LF both end a line. A CR without an LF after it falls through to the
        // control character fault.
        if (c == '\n' || (c == '\r' && i + 1 < size && text[i + 1] == '\n')) {
            if (c == '\r') ++i;
            lines.push_back(line);
            line.clear();
            ++number;
            column = 1;
            continue;
        }
        if (c == '\t')
            return diz_fault(diagnostic, number, column, "a tab: a file list shows spaces, not tabs");
        if (c < 0x20 || c == 0x7F)
            return diz_fault(diagnostic, number, column,
                             "a control character: only printable characters show");
        // The column is that of the character about to be added, so a line of 45 passes and the
        // fault is placed at the 46th.
        if (column > diz_columns)
            return diz_fault(diagnostic, number, column,
                             "the line is longer than " + std::to_string(diz_columns) + " characters");
        line += char(c);
        ++column;
    }
    // The last line may lack a line end.
    if (!line.empty()) lines.push_back(line);
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
    if (lines.empty()) return diz_fault(diagnostic, 1, 1, "the description is empty");
    if (lines.size() > std::size_t(diz_lines))
        return diz_fault(diagnostic, diz_lines + 1, 1,
                         "a description has at most " + std::to_string(diz_lines) + " lines");
    // The caller's text is replaced only here, after the last check, so a fault leaves it as it
    // was.
    diz.clear();
    for (const std::string& kept : lines) diz += kept + "\r\n";
    return true;
}

}  // namespace advert
