#include "assets/rules.hpp"

#include "assets/bounded_text.hpp"
#include "assets/glyph_table.hpp"
#include "assets/utf8.hpp"
#include "platform/pc.hpp"

namespace assets {

namespace {

// ---- Words into a fixed buffer, cut to fit and always terminated ----------

class Text : public BoundedText {
   public:
    using BoundedText::BoundedText;
    Text& operator<<(char c) {
        put(c);
        return *this;
    }
    Text& operator<<(const char* words) {
        text(words);
        return *this;
    }
    Text& operator<<(int value) {
        if (value < 0) put('-');
        number(value < 0 ? 0u - unsigned(value) : unsigned(value));
        return *this;
    }
    // A count or a place in a text, which may pass what 32 bits hold.
    Text& operator<<(std::size_t value) {
        number(value);
        return *this;
    }
    // A character in UTF-8.
    Text& character(char32_t code_point) {
        char bytes[4];
        const int length = write_utf8(code_point, bytes);
        for (int k = 0; k < length; ++k) put(bytes[k]);
        return *this;
    }
    Text& hex(std::uint8_t value) {
        constexpr char digits[] = "0123456789ABCDEF";
        return *this << digits[value >> 4] << digits[value & 15] << 'h';
    }
    // A byte as a reader of the message knows it: 'x' for a printable
    // character or one of the second strip's, "a space", or its value in hex
    // such as DBh.
    Text& byte(std::uint8_t value) {
        if (value == ' ') return *this << "a space";
        if (value > ' ' && value < 0x7F) return *this << '\'' << char(value) << '\'';
        if (const char32_t character = character_of_byte(value); character != 0)
            return ((*this << '\'').character(character) << "' (").hex(value) << ')';
        return hex(value);
    }
};

Text rule_of(Diagnostic& diagnostic) {
    diagnostic = Diagnostic{};
    return Text(diagnostic.rule, sizeof diagnostic.rule);
}

// ---- The font ---------------------------------------------------------------

bool in(const char* set, std::uint8_t value) {
    for (; *set; ++set)
        if (std::uint8_t(*set) == value) return true;
    return false;
}

bool font_character(std::uint8_t value) { return value != 0 && in(font_order, value); }
bool digit(std::uint8_t value) { return value >= '0' && value <= '9'; }
bool letter_or_digit(std::uint8_t value) { return digit(value) || (value >= 'a' && value <= 'z'); }

void not_a_font_character(Text& text, std::uint8_t value) {
    text.byte(value) << " is not a character of the font";
    if (value >= 'A' && value <= 'Z') text << " (the font has no capitals)";
}

// The characters a font has, `inked` telling which of its cells are drawn
// (all when null): "a-z 0-9 ! - / . : ; ..." with the runs of letters and
// digits drawn whole as ranges, and the space last.
void font_list(Text& text, const bool* inked) {
    bool first = true;
    for (int cell = 0; cell < font_cells;) {
        const bool drawn = inked == nullptr || inked[cell];
        const std::uint8_t byte = byte_of_cell(cell);
        // A run of a-z or 0-9, every cell of it drawn.
        const int run = byte == 'a' ? 26 : byte == '0' ? 10 : 1;
        bool whole = run > 1;
        for (int k = 0; whole && k < run; ++k) whole = inked == nullptr || inked[cell + k];
        if (whole) {
            text << (first ? "" : " ") << char(byte) << '-' << char(byte + run - 1);
            first = false;
            cell += run;
            continue;
        }
        if (drawn) {
            (text << (first ? "" : " ")).character(character_of_byte(byte));
            first = false;
        }
        ++cell;
    }
    text << (first ? "" : " and ") << "the space";
}

// A character of the text the font lacks: itself, and what the font has
// when `list` (once in a run of faults is enough).
void lacking_character(Text text, char32_t character, bool list) {
    if (character > ' ' && character < 0x7F)
        text << '\'' << char(character) << '\'';
    else if (character < ' ' || character == 0x7F)
        text << "control character " << int(character);
    else {
        text << '\'';
        text.character(character) << "' (U+";
        constexpr char digits[] = "0123456789ABCDEF";
        for (int shift = character > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4)
            text << digits[(character >> shift) & 15];
        text << ')';
    }
    text << " is not a character of the font";
    if (character >= 'A' && character <= 'Z') text << " (the font has no capitals)";
    if (!list) return;
    text << "; it has ";
    font_list(text, nullptr);
}

// ---- The picture --------------------------------------------------------------

constexpr int font_strip_last_row = font_strip_row + glyph_height - 1;
constexpr int logo_last_index = 21;

// A glyph's solid block: the hyphen and the full stop are rows 2-4 of their
// cells, rows 80-82 of the picture, in the columns given.
struct Block {
    char glyph;
    int first_column, last_column;
};
constexpr Block solid_blocks[] = {{'-', 0, 5}, {'.', 1, 4}};
constexpr int block_first_row = 2, block_last_row = 4;

bool pixel_fault(Diagnostic& diagnostic, int x, int y, int value) {
    Text text = rule_of(diagnostic);
    diagnostic.x = x;
    diagnostic.y = y;
    if (y < logo_rows) {
        if (value == 0) {
            text << "index 0 inside the logo area";
        } else if (value > logo_last_index) {
            text << "index " << value << " above " << logo_last_index << " inside the logo area";
        } else {
            text << "index " << value << " outside the logo's bounds, rows " << lettering_top << '-'
                 << lettering_bottom << " and columns " << lettering_left << '-' << lettering_right
                 << ", where only the background " << int(logo_background) << " may be";
        }
    } else if (y < font_strip_row || y > font_strip_last_row) {
        if (value == glyph_ink) {
            text << "ink " << value << " outside the font strip, rows " << font_strip_row << '-'
                 << font_strip_last_row;
        } else {
            const bool above = y < font_strip_row;
            text << "index " << value << " in rows " << (above ? logo_rows : font_strip_last_row + 1) << '-'
                 << (above ? font_strip_row - 1 : picture_height - 1) << ", which must be 0";
        }
    } else if (value != glyph_ink) {
        text << "index " << value << " in the font strip, which holds only ink " << int(glyph_ink)
             << " and paper 0";
    } else {
        text << "glyph '" << font_order[x / glyph_width] << "' inks column " << glyph_ink_columns
             << " of its cell, which must be paper";
    }
    return false;
}

bool pixel_allowed(int x, int y, int value) {
    if (y < logo_rows) {
        if (value == 0 || value > logo_last_index) return false;
        const bool lettering =
            y >= lettering_top && y <= lettering_bottom && x >= lettering_left && x <= lettering_right;
        return lettering || value == logo_background;
    }
    if (y < font_strip_row || y > font_strip_last_row) return value == 0;
    if (value == 0) return true;
    return value == glyph_ink && x % glyph_width != glyph_ink_columns;
}

// The rule of a glyph, placed at one pixel of its cell.
Text glyph_fault(Diagnostic& diagnostic, int x, int y, char glyph) {
    Text text = rule_of(diagnostic);
    diagnostic.x = x;
    diagnostic.y = y;
    text << "glyph '" << glyph << "' ";
    return text;
}

void check_glyph(const std::uint8_t* picture, int cell, Faults& faults) {
    const char glyph = font_order[cell];
    const int left = glyph_width * cell;
    auto ink = [&](int dx, int dy) {
        return picture[(font_strip_row + dy) * picture_width + left + dx] == glyph_ink;
    };
    for (const Block& block : solid_blocks) {
        if (block.glyph != glyph) continue;
        for (int dy = 0; dy < glyph_height; ++dy) {
            for (int dx = 0; dx < glyph_ink_columns; ++dx) {
                const bool solid = dy >= block_first_row && dy <= block_last_row &&
                                   dx >= block.first_column && dx <= block.last_column;
                if (ink(dx, dy) == solid) continue;
                glyph_fault(faults.add(), left + dx, font_strip_row + dy, glyph)
                    << "must be a solid block in rows " << font_strip_row + block_first_row << '-'
                    << font_strip_row + block_last_row << ", columns " << block.first_column << '-'
                    << block.last_column << " of its cell";
                return;
            }
        }
        return;
    }
    const bool tall = in(tall_glyphs, std::uint8_t(glyph));
    int top_ink = -1;
    for (int dx = glyph_ink_columns - 1; dx >= 0; --dx)
        if (ink(dx, 0)) top_ink = dx;
    if (tall && top_ink < 0) {
        glyph_fault(faults.add(), left, font_strip_row, glyph) << "must reach row " << font_strip_row;
        return;
    }
    if (!tall && top_ink >= 0) {
        glyph_fault(faults.add(), left + top_ink, font_strip_row, glyph)
            << "must start at row " << font_strip_row + 1 << ", not reach row " << font_strip_row;
        return;
    }
    bool bottom = false;
    for (int dx = 0; dx < glyph_ink_columns; ++dx) bottom = bottom || ink(dx, glyph_height - 1);
    if (!bottom)
        glyph_fault(faults.add(), left, font_strip_last_row, glyph)
            << "must reach row " << font_strip_last_row;
}

// ---- The message --------------------------------------------------------------

// One line of the message, with its text between the leading and trailing
// spaces in positions [first, end).
struct Line {
    const std::uint8_t* bytes;
    int first, end;
    bool blank() const { return first == end; }
};

Line line_at(const std::uint8_t* bytes) {
    Line l{bytes, 0, line_positions};
    while (l.first < l.end && l.bytes[l.first] == blank) ++l.first;
    while (l.end > l.first && l.bytes[l.end - 1] == blank) --l.end;
    return l;
}

// Line `line` of page `page` (both from 0) of the built-in message's layout.
Line line_of(const std::uint8_t* message, int page, int line) {
    return line_at(message + page * page_bytes + line * line_bytes);
}

// Each of these gives the position where the line stops fitting its role,
// or -1 if it fits.
int must_be_blank(const Line& l) { return l.blank() ? -1 : l.first; }
int must_not_be_blank(const Line& l) { return l.blank() ? 0 : -1; }

int phone_number(const Line& l) {
    if (l.blank()) return 0;
    bool hyphen = false;
    for (int k = l.first; k < l.end; ++k) {
        const std::uint8_t c = l.bytes[k];
        if (digit(c)) continue;
        // A hyphen joins two groups: never first, last or doubled.
        if (c != '-' || k == l.first || k + 1 == l.end || l.bytes[k + 1] == '-') return k;
        hyphen = true;
    }
    return hyphen ? -1 : l.first;
}

int rule_of_hyphens(const Line& l) {
    if (l.blank()) return 0;
    for (int k = l.first; k < l.end; ++k)
        if (l.bytes[k] != '-') return k;
    return -1;
}

// A word, a run of dots and a name that starts with a letter or digit and
// holds no dot.
int credit(const Line& l, const char* word) {
    if (l.blank()) return 0;
    int k = l.first;
    for (; *word; ++word, ++k)
        if (k == l.end || l.bytes[k] != std::uint8_t(*word)) return k;
    if (k == l.end || l.bytes[k] != '.') return k;
    while (k < l.end && l.bytes[k] == '.') ++k;
    if (k == l.end || !letter_or_digit(l.bytes[k])) return k;
    for (; k < l.end; ++k)
        if (l.bytes[k] == '.') return k;
    return -1;
}
int code_credit(const Line& l) { return credit(l, "code"); }
int logo_credit(const Line& l) { return credit(l, "logo"); }
int font_credit(const Line& l) { return credit(l, "font"); }

// Day/month/year: one or two digits, one or two digits, four digits.
int date(const Line& l) {
    if (l.blank()) return 0;
    constexpr int most_digits[] = {2, 2, 4}, least_digits[] = {1, 1, 4}, highest[] = {31, 12, 9999};
    int k = l.first;
    for (int part = 0; part < 3; ++part) {
        const int start = k;
        int value = 0;
        while (k < l.end && digit(l.bytes[k]) && k - start < most_digits[part])
            value = 10 * value + (l.bytes[k++] - '0');
        if (k - start < least_digits[part]) return k;
        if (value < 1 || value > highest[part]) return start;
        if (part < 2) {
            if (k == l.end || l.bytes[k] != '/') return k;
            ++k;
        }
    }
    return k == l.end ? -1 : k;
}

struct Role {
    int page, line;  // from 1
    int (*fits)(const Line&);
    const char* rule;  // follows "page P, line L "
};

constexpr Role roles[] = {
    {1, 1, must_not_be_blank, "must not be blank: it says where the file comes from"},
    {1, 2, must_not_be_blank, "must not be blank: it names the board"},
    {1, 3, must_be_blank, "must be blank"},
    {1, 4, phone_number, "must be a phone number, digit groups joined by hyphens"},
    {1, 5, phone_number, "must be a phone number, digit groups joined by hyphens"},
    {1, 6, phone_number, "must be a phone number, digit groups joined by hyphens"},
    {2, 1, must_not_be_blank, "must not be blank: the slogan and the call to action fill the page"},
    {2, 2, must_not_be_blank, "must not be blank: the slogan and the call to action fill the page"},
    {2, 3, must_not_be_blank, "must not be blank: the slogan and the call to action fill the page"},
    {2, 4, must_not_be_blank, "must not be blank: the slogan and the call to action fill the page"},
    {2, 5, must_not_be_blank, "must not be blank: the slogan and the call to action fill the page"},
    {2, 6, must_not_be_blank, "must not be blank: the slogan and the call to action fill the page"},
    {3, 1, must_not_be_blank, "must not be blank: it is a heading"},
    {3, 2, must_not_be_blank, "must not be blank: it is a heading"},
    {3, 3, rule_of_hyphens, "must be a rule of hyphens"},
    {3, 4, must_not_be_blank, "must not be blank: it names an operator of the board"},
    {3, 5, must_not_be_blank, "must not be blank: it names an operator of the board"},
    {3, 6, must_not_be_blank, "must not be blank: it names an operator of the board"},
    {4, 1, must_not_be_blank, "must not be blank: it is a heading"},
    {4, 2, rule_of_hyphens, "must be a rule of hyphens"},
    {4, 3, code_credit, "must credit the code: 'code', a run of dots and a name"},
    {4, 4, logo_credit, "must credit the logo: 'logo', a run of dots and a name"},
    {4, 5, font_credit, "must credit the font: 'font', a run of dots and a name"},
    {4, 6, date, "must be a date, day/month/year such as 24/11/1994"},
};

// ---- The message's places --------------------------------------------------------

// A fault at a place of the message's bytes: line `line` (from 0) of page
// `page` (from 0), and position `position` (from 0) in it: 19 is the line's
// ';', 20 the byte that ends the page after it.
Text message_fault(Faults& faults, int page, int line, int position) {
    Diagnostic& diagnostic = faults.add();
    diagnostic.page = page + 1;
    diagnostic.line = line + 1;
    diagnostic.column = position + 1;
    return Text(diagnostic.rule, sizeof diagnostic.rule);
}

// A fault of the message as a whole, or of its page.
Text page_fault(Faults& faults, int page) {
    Diagnostic& diagnostic = faults.add();
    diagnostic.page = page + 1;
    return Text(diagnostic.rule, sizeof diagnostic.rule);
}

Text unplaced_fault(Faults& faults) {
    Diagnostic& diagnostic = faults.add();
    return Text(diagnostic.rule, sizeof diagnostic.rule);
}

// ---- The message as the typewriter walks it ----------------------------------------

// Which characters a message may hold: the built-in advert's font (its one
// strip, every glyph drawn), or the cells of a picture's two strips that
// hold ink.
struct Characters {
    bool classic;
    bool inked[font_cells];
};

void describe_cell(Text& text, int cell) {
    const bool second = cell >= glyph_cells;
    const int column = glyph_width * (second ? cell - glyph_cells : cell);
    const int row = second ? second_strip_row : font_strip_row;
    text << "its cell in the " << (second ? "second " : "") << "font strip (columns " << column << '-'
         << column + glyph_width - 1 << ", rows " << row << '-' << row + glyph_height - 1 << ')';
}

// One position of a line: a fault if it holds what the window cannot type.
void check_position(const Characters& characters, std::uint8_t value, int page, int line, int k,
                    Faults& faults) {
    if (value != blank) {
        const std::uint8_t cell = glyph_table.cell[value];
        const bool known = characters.classic ? font_character(value) : cell != no_cell;
        if (!known) {
            Text text = message_fault(faults, page, line, k);
            not_a_font_character(text, value);
            // An ASCII sign of the second strip stored as itself.
            if (const int stored = byte_of_character(value);
                !characters.classic && stored >= second_strip_first_byte)
                (text << ": '" << char(value) << "' is stored as ").hex(std::uint8_t(stored));
            return;
        }
        if (!characters.classic && !characters.inked[cell]) {
            Text text = message_fault(faults, page, line, k);
            text.byte(value) << " has no glyph: ";
            describe_cell(text, cell);
            text << " holds no ink, so it would be typed as nothing";
            return;
        }
    }
    if (k >= shown_positions && value != blank)
        message_fault(faults, page, line, k) << "positions " << shown_positions << '-' << line_positions - 1
                                             << " must be blank, the window does not show them";
}

bool is_end(std::uint8_t value) { return value == end_of_page || value == end_of_message; }

bool all_zero(const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t k = 0; k < size; ++k)
        if (bytes[k] != 0) return false;
    return true;
}

// Walks the message as the typewriter does, line by line and page by page
// up to the '+' that ends it, and gives its shape; with `faults`, every
// broken rule of its shape, its control bytes and (by `characters`) its
// characters goes there. A page that runs past six lines is taken to end
// after the sixth, so that the pages after it are still checked.
MessageShape walk_message(const std::uint8_t* message, std::size_t bytes, const Characters* characters,
                          Faults* faults) {
    MessageShape shape;
    shape.whole = false;
    std::size_t at = 0;
    bool whole = true;
    for (int page = 0;; ++page) {
        if (page == most_pages) {
            if (faults)
                page_fault(*faults, page - 1)
                    << "page " << most_pages
                    << " must end with '+', the end of the message: a message has at most " << most_pages
                    << " pages";
            whole = false;
            break;
        }
        shape.offset[page] = int(at);
        shape.pages = page + 1;
        int lines = 0;
        bool last = false;
        for (;;) {
            // A line needs its 20 bytes and the byte after them.
            if (at >= bytes || (at + line_bytes >= bytes && !is_end(message[at]))) {
                if (faults)
                    page_fault(*faults, page)
                        << "the message must end with '+' within its " << int(bytes) << " bytes";
                return shape;
            }
            // Only 0 bytes where a line should begin: the '+' is missing.
            if (all_zero(message + at, bytes - at)) {
                if (faults)
                    page_fault(*faults, page) << "the message must end with '+', but from byte " << int(at)
                                              << " on its field holds only 0 bytes";
                return shape;
            }
            if (lines == 0 && is_end(message[at])) {
                if (faults)
                    page_fault(*faults, page)
                        << "page " << page + 1 << " has no line: a page has 1 to " << page_lines;
                whole = false;
                last = message[at++] == end_of_message;
                break;
            }
            const std::uint8_t* line = message + at;
            if (faults)
                for (int k = 0; k < line_positions; ++k)
                    check_position(*characters, line[k], page, lines, k, *faults);
            if (line[line_positions] != end_of_line) {
                whole = false;
                if (faults) {
                    Text text = message_fault(*faults, page, lines, line_positions);
                    text << "position " << line_positions << " must be ";
                    text.byte(end_of_line) << ", the end of the line, not ";
                    text.byte(line[line_positions]);
                }
            }
            at += line_bytes;
            shape.lines[page] = ++lines;
            const std::uint8_t next = message[at];
            if (is_end(next)) {
                ++at;
                last = next == end_of_message;
                break;
            }
            if (lines == page_lines) {
                whole = false;
                if (faults) {
                    Text text = message_fault(*faults, page, lines - 1, line_bytes);
                    text << "page " << page + 1 << " must end after its " << page_lines << " lines with ";
                    text.byte(end_of_page) << " or ";
                    text.byte(end_of_message) << ", not ";
                    text.byte(next);
                }
                break;
            }
        }
        if (last) break;
    }
    int others = 0;
    std::size_t first = bytes;
    for (std::size_t k = at; k < bytes; ++k)
        if (message[k] != 0 && others++ == 0) first = k;
    if (others > 0) {
        whole = false;
        if (faults)
            unplaced_fault(*faults) << "the message's field holds 0 bytes after the '+' that ends it: "
                                    << others << (others == 1 ? " byte is" : " bytes are")
                                    << " not 0, the first at byte " << int(first);
    }
    shape.whole = whole;
    return shape;
}

// ---- The message's text form ----------------------------------------------------

// A line of the text, without its line break. Sizes and places are
// std::size_t: a line may be longer than an int counts.
struct TextLine {
    const char* text;
    std::size_t length;
    std::size_t number;  // from 1
};

// The lines of a text, each ended by LF, CR LF or CR alone (as editors of
// each system save them), after the byte-order mark an editor may put
// before UTF-8.
class Lines {
   public:
    Lines(const char* text, std::size_t size) : at_(text), end_(text + size) {
        if (size >= 3 && std::uint8_t(text[0]) == 0xEF && std::uint8_t(text[1]) == 0xBB &&
            std::uint8_t(text[2]) == 0xBF)
            at_ += 3;
    }
    bool next(TextLine& line) {
        if (at_ == end_) return false;
        const char* start = at_;
        while (at_ != end_ && *at_ != '\n' && *at_ != '\r') ++at_;
        line = {start, std::size_t(at_ - start), ++number_};
        if (at_ != end_) {
            const bool carriage_return = *at_ == '\r';
            ++at_;
            if (carriage_return && at_ != end_ && *at_ == '\n') ++at_;
        }
        return true;
    }

   private:
    const char* at_;
    const char* end_;
    std::size_t number_ = 0;
};

// A text saved as UTF-16 (Windows' "Unicode"): its byte-order mark, or
// the NUL byte beside each ASCII character of its first line.
bool utf16(const char* text, std::size_t size) {
    if (size < 2) return false;
    const std::uint8_t a = std::uint8_t(text[0]), b = std::uint8_t(text[1]);
    if ((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF)) return true;
    return (a == 0) != (b == 0) && (a | b) >= 0x20 && (a | b) < 0x7F;
}

// Marks a line placed from position 0 exactly as written; not a character
// of the font, so no message line is mistaken for it.
constexpr char exact_placement = '|';

// A comment is '#' followed by a space, which no message line can hold.
bool comment(const TextLine& line) {
    return line.length >= 1 && line.text[0] == '#' && (line.length == 1 || line.text[1] == ' ');
}

bool starts_with(const TextLine& line, const char* prefix) {
    std::size_t k = 0;
    for (; prefix[k]; ++k)
        if (k == line.length || line.text[k] != prefix[k]) return false;
    return true;
}

Text text_fault(Faults& faults, std::size_t line, std::size_t column) {
    Diagnostic& diagnostic = faults.add();
    diagnostic.line = line < 1 ? 1 : line;
    diagnostic.column = column < 1 ? 1 : column;
    return Text(diagnostic.rule, sizeof diagnostic.rule);
}

// A line's characters are checked in its first 80 columns, a terminal's width.
constexpr std::size_t checked_columns = 80;

// The 19 positions and ';' of one message line, centred in positions 0-16
// unless written indented or after a bar (an odd spare space goes to the
// right); every fault of the line into `faults`. `offset` is where the
// text's first column went. The text is UTF-8, and a column is a
// character; each character is stored as its byte (byte_of_character).
// `listed` says whether a fault has named the font's characters already.
bool place_line(const TextLine& line, std::uint8_t* out, int& offset, Faults& faults, bool& listed) {
    const int before = faults.count();
    // A bar in the first column places the text after it from position 0,
    // exactly as written: text that starts at position 0 without filling
    // the line could otherwise only be centred.
    const std::size_t bar = line.length > 0 && line.text[0] == exact_placement ? 1 : 0;
    const char* text = line.text + bar;
    std::size_t size = line.length - bar;
    while (size > 0 && text[size - 1] == ' ') --size;
    // The characters are checked as far as a line of a text file can
    // sensibly run: past that, its length is fault enough. Those that
    // would be placed are kept as stored bytes.
    std::uint8_t stored[line_positions];
    std::size_t length = 0;  // in characters
    for (std::size_t at = 0; at < size; ++length) {
        const Utf8Character c = read_utf8(text + at, size - at);
        int byte = blank;
        if (length < checked_columns) {
            if (!c.valid) {
                text_fault(faults, line.number, bar + length + 1).hex(std::uint8_t(text[at]))
                    << " is not UTF-8: save the text as UTF-8";
            } else if ((byte = byte_of_character(c.code_point)) < 0) {
                lacking_character(text_fault(faults, line.number, bar + length + 1), c.code_point, !listed);
                listed = true;
            }
        }
        if (length < std::size_t(line_positions)) stored[length] = byte < 0 ? blank : std::uint8_t(byte);
        at += std::size_t(c.length);
    }
    const bool exact = bar == 1 || (length > 0 && text[0] == ' ');
    constexpr std::size_t positions = line_positions, shown = shown_positions;
    if (exact && length > positions)
        text_fault(faults, line.number, bar + positions + 1)
            << "line too long: " << length << " positions, a line has " << line_positions;
    else if (exact && length > shown)
        text_fault(faults, line.number, bar + shown + 1)
            << "positions " << shown_positions << '-' << line_positions - 1
            << " must be blank, the window does not show them";
    else if (!exact && length > shown)
        text_fault(faults, line.number, shown + 1) << "line too long: " << length << " characters, at most "
                                                   << shown_positions << " fit in the window";
    // A line too long is placed from position 0 and cut at the line's end.
    const int fitted = length > positions ? line_positions : int(length);
    const int left = exact || length > shown ? 0 : (shown_positions - fitted) / 2;
    for (int k = 0; k < line_positions; ++k) {
        const int x = k - left;
        out[k] = x >= 0 && x < fitted ? stored[x] : blank;
    }
    out[line_positions] = end_of_line;
    offset = left - int(bar);
    return faults.count() == before;
}

// "== page N ==": N, or 0 if the line is not a page header.
int page_header(const TextLine& line) {
    constexpr char start[] = "== page ", end[] = " ==";
    constexpr std::size_t start_length = sizeof start - 1, end_length = sizeof end - 1;
    if (line.length <= start_length + end_length) return 0;
    for (std::size_t k = 0; k < start_length; ++k)
        if (line.text[k] != start[k]) return 0;
    for (std::size_t k = 0; k < end_length; ++k)
        if (line.text[line.length - end_length + k] != end[k]) return 0;
    int number = 0;
    for (std::size_t k = start_length; k < line.length - end_length; ++k) {
        const char c = line.text[k];
        if (c < '0' || c > '9' || number > most_pages || (k == start_length && c == '0')) return 0;
        number = 10 * number + (c - '0');
    }
    return number;
}

// Text into a buffer, counting the whole text's length even where it is cut.
class CountedText {
   public:
    CountedText(char* out, std::size_t size) : text_(out, size) {}
    void put(char c) {
        text_.put(c);
        ++length_;
    }
    // Page p's header (p from 0) on a line of its own.
    void page_header(int p) {
        char header[16];
        Text(header, sizeof header) << "== page " << p + 1 << " ==";
        for (const char* c = header; *c; ++c) put(*c);
        put('\n');
    }
    std::size_t length() const { return length_; }

   private:
    Text text_;
    std::size_t length_ = 0;
};

// ---- The classic message's roles --------------------------------------------------

void role_faults(const std::uint8_t* message, Faults& faults) {
    for (const Role& role : roles) {
        const int position = role.fits(line_of(message, role.page - 1, role.line - 1));
        if (position < 0) continue;
        message_fault(faults, role.page - 1, role.line - 1, position)
            << "page " << role.page << ", line " << role.line << ' ' << role.rule;
    }
}

bool classic_shape(const MessageShape& shape) {
    if (shape.pages != message_pages) return false;
    for (int p = 0; p < message_pages; ++p)
        if (shape.lines[p] != page_lines) return false;
    return true;
}

}  // namespace

// ---- Places as text ------------------------------------------------------------------

std::size_t format_diagnostic(const char* file, const Diagnostic& diagnostic, char* out, std::size_t size) {
    Text text(out, size);
    const bool named = file != nullptr && file[0] != '\0';
    if (named) text << file;
    if (diagnostic.page > 0) {
        text << (named ? ": " : "") << "page " << diagnostic.page;
        if (diagnostic.line > 0) text << ", line " << diagnostic.line;
        if (diagnostic.column > 0) text << ", column " << diagnostic.column;
        text << ": ";
    } else if (diagnostic.line > 0) {
        if (named) text << ":";
        text << diagnostic.line;
        if (diagnostic.column > 0) text << ":" << diagnostic.column;
        text << ": ";
    } else if (diagnostic.x >= 0) {
        text << (named ? ": " : "") << "pixel (" << diagnostic.x << ", " << diagnostic.y << "): ";
    } else if (diagnostic.palette_entry >= 0) {
        text << (named ? ": " : "") << "palette entry " << diagnostic.palette_entry << ": ";
    } else if (named) {
        text << ": ";
    }
    for (std::size_t k = 0; k < sizeof diagnostic.rule && diagnostic.rule[k]; ++k)
        text.put(diagnostic.rule[k]);
    return text.length();
}

// ---- Classic ------------------------------------------------------------------------

void classic_picture_faults(const std::uint8_t* picture, Faults& faults) {
    for (int y = 0; y < picture_height; ++y)
        for (int x = 0; x < picture_width; ++x) {
            const int value = picture[y * picture_width + x];
            if (!pixel_allowed(x, y, value)) pixel_fault(faults.add(), x, y, value);
        }
    for (int cell = 0; cell < glyph_cells; ++cell) check_glyph(picture, cell, faults);
}

void classic_palette_faults(const std::uint8_t* palette, Faults& faults) {
    constexpr const char* names[] = {"red", "green", "blue"};
    constexpr int highest_level = 63, highest_stored = 31;
    constexpr int first_black = logo_last_index + 1;
    for (int entry = 0; entry < platform::dac_entries; ++entry) {
        const std::uint8_t* rgb = palette + 3 * entry;
        for (int c = 0; c < 3; ++c) {
            if (rgb[c] <= highest_stored) continue;
            Diagnostic& diagnostic = faults.add();
            diagnostic.palette_entry = entry;
            Text(diagnostic.rule, sizeof diagnostic.rule)
                << names[c] << ' ' << int(rgb[c]) << " is above "
                << (rgb[c] > highest_level ? highest_level : highest_stored)
                << (rgb[c] > highest_level ? ", the DAC's highest level"
                                           : ", the brightest a stored colour may be");
        }
        if (entry >= first_black && (rgb[0] | rgb[1] | rgb[2]) != 0) {
            Diagnostic& diagnostic = faults.add();
            diagnostic.palette_entry = entry;
            Text(diagnostic.rule, sizeof diagnostic.rule)
                << '(' << int(rgb[0]) << ", " << int(rgb[1]) << ", " << int(rgb[2])
                << ") is not black: entries " << first_black << '-' << platform::dac_entries - 1
                << " are stored black";
        }
    }
}

void classic_message_faults(const std::uint8_t* message, std::size_t bytes, Faults& faults) {
    const MessageShape shape = message_shape(message, bytes);
    if (shape.whole && !classic_shape(shape)) {
        Text text = unplaced_fault(faults);
        text << "the built-in message is " << message_pages << " pages of " << page_lines << " lines, not "
             << shape.pages << (shape.pages == 1 ? " page" : " pages") << " of ";
        for (int p = 0; p < shape.pages; ++p)
            text << (p == 0 ? "" : p + 1 == shape.pages ? " and " : ", ") << shape.lines[p];
        text << (shape.pages == 1 && shape.lines[0] == 1 ? " line" : " lines");
        return;
    }
    // Otherwise the lines are where the built-in layout puts them, or ought to be.
    const int before = faults.count();
    const Characters characters{true, {}};
    for (int p = 0; p < message_pages; ++p) {
        for (int j = 0; j < page_lines; ++j) {
            const std::uint8_t* line = message + p * page_bytes + j * line_bytes;
            for (int k = 0; k < line_positions; ++k) check_position(characters, line[k], p, j, k, faults);
            if (line[line_positions] != end_of_line) {
                Text text = message_fault(faults, p, j, line_positions);
                text << "position " << line_positions << " must be ";
                text.byte(end_of_line) << ", the end of the line, not ";
                text.byte(line[line_positions]);
            }
        }
        const std::uint8_t end = message[p * page_bytes + page_lines * line_bytes];
        const bool last = p + 1 == message_pages;
        if (end == (last ? end_of_message : end_of_page)) continue;
        Text text = message_fault(faults, p, page_lines - 1, line_bytes);
        if (last) {
            text << "the message must end with ";
            text.byte(end_of_message) << ", not ";
        } else {
            text << "page " << p + 1 << " must end with ";
            text.byte(end_of_page) << ", the end of a page, not ";
        }
        text.byte(end);
    }
    int others = 0;
    std::size_t first = bytes;
    for (std::size_t k = scroll_text_bytes; k < bytes; ++k)
        if (message[k] != 0 && others++ == 0) first = k;
    if (others > 0)
        unplaced_fault(faults) << "the built-in message is " << message_pages << " pages, and the "
                               << int(bytes) << "-byte field holds 0 bytes after them: " << others
                               << (others == 1 ? " byte is" : " bytes are") << " not 0, the first at byte "
                               << int(first);
    // The roles read the lines where the layout puts them; with the layout
    // broken they would blame the wrong line.
    if (faults.count() == before) role_faults(message, faults);
}

void classic_faults(const Tables& tables, Faults& faults) {
    classic_picture_faults(tables.picture, faults);
    classic_palette_faults(tables.palette, faults);
    if (tables.version >= 2) window_faults(tables.window, faults);
    classic_message_faults(tables.scroll_text, (tables.version == 1 ? block_v1 : block_v2).message_bytes,
                           faults);
}

// ---- Custom ---------------------------------------------------------------------------

void custom_picture_faults(const std::uint8_t* picture, Faults& faults) {
    constexpr int highest_index = palette_range_entries - 1;
    for (int y = 0; y < shown_picture_rows; ++y)
        for (int x = 0; x < picture_width; ++x) {
            const int value = picture[y * picture_width + x];
            if (value <= highest_index) continue;
            Diagnostic& diagnostic = faults.add();
            diagnostic.x = x;
            diagnostic.y = y;
            Text(diagnostic.rule, sizeof diagnostic.rule)
                << "index " << value << " above " << highest_index << " in rows 0-" << shown_picture_rows - 1
                << ", which reach the screen";
        }
    for (const int top : {font_strip_row, second_strip_row})
        for (int y = top; y < top + glyph_height; ++y)
            for (int x = 0; x < picture_width; ++x) {
                const int value = picture[y * picture_width + x];
                if (value == 0 || value == glyph_ink) continue;
                Diagnostic& diagnostic = faults.add();
                diagnostic.x = x;
                diagnostic.y = y;
                Text(diagnostic.rule, sizeof diagnostic.rule)
                    << "index " << value << " in the " << (top == font_strip_row ? "" : "second ")
                    << "font strip, which holds only ink " << int(glyph_ink) << " and paper 0";
            }
}

void custom_palette_faults(const std::uint8_t* palette, Faults& faults) {
    constexpr const char* names[] = {"red", "green", "blue"};
    constexpr int highest_level = platform::pc::dac_level_mask;
    for (int entry = 0; entry < platform::dac_entries; ++entry) {
        const std::uint8_t* rgb = palette + 3 * entry;
        if (entry >= palette_range_entries) {
            if ((rgb[0] | rgb[1] | rgb[2]) == 0) continue;
            Diagnostic& diagnostic = faults.add();
            diagnostic.palette_entry = entry;
            Text(diagnostic.rule, sizeof diagnostic.rule)
                << '(' << int(rgb[0]) << ", " << int(rgb[1]) << ", " << int(rgb[2])
                << ") is not black: entries " << palette_range_entries << '-' << platform::dac_entries - 1
                << " are made at start-up and stored black";
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            if (rgb[c] <= highest_level) continue;
            Diagnostic& diagnostic = faults.add();
            diagnostic.palette_entry = entry;
            Text(diagnostic.rule, sizeof diagnostic.rule) << names[c] << ' ' << int(rgb[c]) << " is above "
                                                          << highest_level << ", the DAC's highest level";
        }
    }
}

void window_faults(const std::uint8_t* window, Faults& faults) {
    constexpr const char* names[] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c) {
        const int target = window[tint_target_offset + c], amount = window[tint_amount_offset + c];
        if (target > platform::pc::dac_level_mask)
            unplaced_fault(faults) << "the window's tint: " << names[c] << " target " << target
                                   << " is above " << int(platform::pc::dac_level_mask)
                                   << ", the DAC's highest level";
        if (amount > tint_whole)
            unplaced_fault(faults) << "the window's tint: " << names[c] << " amount " << amount
                                   << " is above " << tint_whole << ", all the way to the target";
    }
    for (int k = window_reserved_offset; k < window_table_bytes; ++k) {
        if (window[k] == 0) continue;
        unplaced_fault(faults) << "the window table's reserved bytes " << window_reserved_offset << '-'
                               << window_table_bytes - 1 << " must be 0, byte " << k << " is "
                               << int(window[k]);
    }
}

void custom_message_faults(const std::uint8_t* message, std::size_t bytes, const std::uint8_t* picture,
                           Faults& faults) {
    Characters characters{false, {}};
    for (int cell = 0; cell < font_cells; ++cell) {
        const std::uint8_t* glyph = picture + cell_offset(cell);
        bool ink = false;
        for (int dy = 0; dy < glyph_height; ++dy)
            for (int dx = 0; dx < glyph_width; ++dx) ink = ink || glyph[dy * picture_width + dx] == glyph_ink;
        characters.inked[cell] = ink;
    }
    walk_message(message, bytes, &characters, &faults);
}

void custom_faults(const Tables& tables, Faults& faults) {
    custom_picture_faults(tables.picture, faults);
    custom_palette_faults(tables.palette, faults);
    window_faults(tables.window, faults);
    custom_message_faults(tables.scroll_text, (tables.version == 1 ? block_v1 : block_v2).message_bytes,
                          tables.picture, faults);
}

void advert_faults(const Tables& tables, Faults& faults) {
    if (tables.version == 1)
        classic_faults(tables, faults);
    else
        custom_faults(tables, faults);
}

// ---- The message's shape -------------------------------------------------------------

MessageShape message_shape(const std::uint8_t* message, std::size_t bytes) {
    return walk_message(message, bytes, nullptr, nullptr);
}

BoardName board_name(const std::uint8_t* message) {
    // The lines of page 1, 20 bytes each, up to the byte that ends it.
    int lines = 1;
    while (lines < page_lines && !is_end(message[lines * line_bytes])) ++lines;
    const std::uint8_t* line = message + (lines > 1 ? line_bytes : 0);
    int first = 0, end = line_positions;
    while (first < end && line[first] == blank) ++first;
    while (end > first && line[end - 1] == blank) --end;
    return {line + first, end - first};
}

// ---- The message's text form -----------------------------------------------------

bool place_message_line(const char* text, std::size_t length, std::uint8_t (&positions)[line_positions],
                        Faults& faults) {
    std::uint8_t placed[line_bytes];
    int offset;
    bool listed = false;
    const bool kept = place_line(TextLine{text, length, 1}, placed, offset, faults, listed);
    for (int k = 0; k < line_positions; ++k) positions[k] = placed[k];
    return kept;
}

bool parse_message(const char* text, std::size_t size, std::uint8_t (&out)[message_field_bytes],
                   Faults& faults, MessageOrigins* origins) {
    const int before = faults.count();
    __builtin_memset(out, 0, sizeof out);
    MessageOrigins found;
    int page = 0;          // pages begun
    int lines = 0;         // lines of the page begun last
    int at = 0;            // where the next line goes in `out`
    std::size_t last = 0;  // the number of the last line that is not a comment
    bool before_page_told = false, too_many_told = false, ignoring = false, listed = false;
    if (utf16(text, size)) {
        text_fault(faults, 1, 1) << "the text is UTF-16; save it as UTF-8 or ASCII";
        return false;
    }
    // The byte after a page's last line, once the page is over.
    const auto end_page = [&](std::uint8_t end) {
        if (page > 0 && lines > 0) out[at++] = end;
    };
    Lines reader(text, size);
    TextLine line;
    while (reader.next(line)) {
        if (comment(line)) continue;
        last = line.number;
        if (starts_with(line, "==")) {
            const int number = page_header(line);
            if (number != page + 1)
                text_fault(faults, line.number, 1)
                    << "expected the page header '== page " << page + 1 << " =='";
            if (page > 0 && lines == 0)
                text_fault(faults, line.number, 1)
                    << "page " << page << " has no line: a page has 1 to " << page_lines;
            if (page == most_pages) {
                if (!too_many_told)
                    text_fault(faults, line.number, 1)
                        << "a message has at most " << most_pages << " pages: the programs hold a message of "
                        << message_field_bytes << " bytes, " << most_pages << " pages of " << page_lines
                        << " lines";
                too_many_told = ignoring = true;
                continue;
            }
            end_page(end_of_page);
            ++page;
            lines = 0;
            ignoring = false;
            continue;
        }
        if (ignoring) continue;
        if (page == 0) {
            if (!before_page_told)
                text_fault(faults, line.number, 1) << "text before the first page header '== page 1 =='";
            before_page_told = true;
            continue;
        }
        if (lines == page_lines) {
            text_fault(faults, line.number, 1) << "page " << page << " has more than " << page_lines
                                               << " lines, at most " << page_lines << " fit in the window";
            ignoring = true;
            continue;
        }
        place_line(line, out + at, found.offset[page - 1][lines], faults, listed);
        found.text_line[page - 1][lines] = line.number;
        at += line_bytes;
        ++lines;
    }
    if (page == 0) {
        // Text without a header is told already.
        if (!before_page_told)
            text_fault(faults, last, 1)
                << "the message has no page: it starts with the header '== page 1 =='";
    } else if (lines == 0) {
        text_fault(faults, last, 1) << "page " << page << " has no line: a page has 1 to " << page_lines;
    }
    end_page(end_of_message);
    if (faults.count() != before) return false;
    if (origins) *origins = found;
    return true;
}

void place_in_text(const MessageOrigins& origins, Diagnostic& diagnostic) {
    if (diagnostic.page < 1 || diagnostic.page > most_pages) return;
    const int page = diagnostic.page - 1;
    const int line = diagnostic.line < 1                         ? 0
                     : diagnostic.line > std::size_t(page_lines) ? page_lines - 1
                                                                 : int(diagnostic.line) - 1;
    if (origins.text_line[page][line] == 0) return;
    const bool position = diagnostic.column >= 1 && diagnostic.column <= std::size_t(line_positions);
    const int column = position ? int(diagnostic.column) - origins.offset[page][line] : 1;
    diagnostic.page = 0;
    diagnostic.column = column < 1 ? 1 : std::size_t(column);
    diagnostic.line = origins.text_line[page][line];
}

std::size_t message_text_of_lines(const char* lines, std::size_t length, char* out, std::size_t size) {
    CountedText text(out, size);
    int page = 0;
    bool line_start = true, header_due = true;
    for (std::size_t k = 0; k < length; ++k) {
        if (line_start && lines[k] == page_break && k + 1 < length && lines[k + 1] == '\n') {
            header_due = true;
            ++k;
            continue;
        }
        if (line_start && header_due) text.page_header(page++);
        header_due = false;
        text.put(lines[k]);
        line_start = lines[k] == '\n';
    }
    return text.length();
}

std::size_t format_message(const std::uint8_t* message, std::size_t bytes, char* out, std::size_t size) {
    CountedText text(out, size);
    const auto put = [&](char c) { text.put(c); };
    const auto put_byte = [&](std::uint8_t byte) {
        char character[4];
        const int length = write_utf8(byte == blank ? U' ' : character_of_byte(byte), character);
        for (int k = 0; k < length; ++k) put(character[k]);
    };
    const MessageShape shape = message_shape(message, bytes);
    for (int p = 0; p < shape.pages; ++p) {
        text.page_header(p);
        for (int j = 0; j < shape.lines[p]; ++j) {
            const Line l = line_at(message + shape.offset[p] + j * line_bytes);
            // Centred text is written as it reads; other text keeps its
            // leading spaces, or takes the bar when it has none. Text that
            // would read as a comment or a page header ('#' alone or before
            // a space, "==") takes the bar too, with the spaces before it.
            const bool centred = l.first == (shown_positions - (l.end - l.first)) / 2;
            const std::uint8_t hash = std::uint8_t(byte_of_character(U'#')),
                               equals = std::uint8_t(byte_of_character(U'='));
            const bool mistaken =
                !l.blank() &&
                ((l.bytes[l.first] == hash && (l.end - l.first == 1 || l.bytes[l.first + 1] == blank)) ||
                 (l.end - l.first >= 2 && l.bytes[l.first] == equals && l.bytes[l.first + 1] == equals));
            if (!l.blank() && ((!centred && l.first == 0) || (centred && mistaken))) put(exact_placement);
            for (int k = l.blank() || (centred && !mistaken) ? l.first : 0; k < l.end; ++k)
                put_byte(l.bytes[k]);
            put('\n');
        }
    }
    return text.length();
}

}  // namespace assets
