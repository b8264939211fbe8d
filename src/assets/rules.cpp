#include "assets/rules.hpp"

#include "assets/bounded_text.hpp"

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
    // A byte as a reader of the message knows it: 'x' for a printable
    // character, "a space", or its value in hex such as DBh.
    Text& byte(std::uint8_t value) {
        if (value == ' ') return *this << "a space";
        if (value > ' ' && value < 0x7F) return *this << '\'' << char(value) << '\'';
        constexpr char digits[] = "0123456789ABCDEF";
        return *this << digits[value >> 4] << digits[value & 15] << 'h';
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

void not_a_font_character(Text text, std::uint8_t value) {
    text.byte(value) << " is not a character of the font";
    if (value >= 'A' && value <= 'Z') text << " (the font has no capitals)";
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

bool check_glyph(const std::uint8_t* picture, int cell, Diagnostic& diagnostic) {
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
                glyph_fault(diagnostic, left + dx, font_strip_row + dy, glyph)
                    << "must be a solid block in rows " << font_strip_row + block_first_row << '-'
                    << font_strip_row + block_last_row << ", columns " << block.first_column << '-'
                    << block.last_column << " of its cell";
                return false;
            }
        }
        return true;
    }
    const bool tall = in(tall_glyphs, std::uint8_t(glyph));
    int top_ink = -1;
    for (int dx = glyph_ink_columns - 1; dx >= 0; --dx)
        if (ink(dx, 0)) top_ink = dx;
    if (tall && top_ink < 0) {
        glyph_fault(diagnostic, left, font_strip_row, glyph) << "must reach row " << font_strip_row;
        return false;
    }
    if (!tall && top_ink >= 0) {
        glyph_fault(diagnostic, left + top_ink, font_strip_row, glyph)
            << "must start at row " << font_strip_row + 1 << ", not reach row " << font_strip_row;
        return false;
    }
    bool bottom = false;
    for (int dx = 0; dx < glyph_ink_columns; ++dx) bottom = bottom || ink(dx, glyph_height - 1);
    if (!bottom) {
        glyph_fault(diagnostic, left, font_strip_last_row, glyph) << "must reach row " << font_strip_last_row;
        return false;
    }
    return true;
}

// ---- The message --------------------------------------------------------------

constexpr int pages = message_pages;

// Where in the 484 bytes a rule was broken: line 0-5 of page 0-3, and the
// position 0-19 in it (20 for the page's end byte after its last line).
struct Place {
    int page = 0, line = 0, position = 0;
};

// One line of the message, with its text between the leading and trailing
// spaces in positions [first, end).
struct Line {
    const std::uint8_t* bytes;
    int first, end;
    bool blank() const { return first == end; }
};

Line line_of(const std::uint8_t* scroll_text, int page, int line) {
    Line l{scroll_text + page * page_bytes + line * line_bytes, 0, line_positions};
    while (l.first < l.end && l.bytes[l.first] == blank) ++l.first;
    while (l.end > l.first && l.bytes[l.end - 1] == blank) --l.end;
    return l;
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

// The layout the typewriter walks, then the roles of the pages; the rule
// goes into the diagnostic, its place into `place`.
bool check_message(const std::uint8_t* scroll_text, Place& place, Diagnostic& diagnostic) {
    for (int p = 0; p < pages; ++p) {
        for (int j = 0; j < page_lines; ++j) {
            const std::uint8_t* line = scroll_text + p * page_bytes + j * line_bytes;
            place = {p, j, line_positions};
            if (line[line_positions] != end_of_line) {
                Text text = rule_of(diagnostic);
                text << "position " << line_positions << " must be ";
                text.byte(end_of_line) << ", the end of the line, not ";
                text.byte(line[line_positions]);
                return false;
            }
            for (int k = 0; k < line_positions; ++k) {
                place.position = k;
                if (line[k] != blank && !font_character(line[k])) {
                    not_a_font_character(rule_of(diagnostic), line[k]);
                    return false;
                }
                if (k >= shown_positions && line[k] != blank) {
                    rule_of(diagnostic) << "positions " << shown_positions << '-' << line_positions - 1
                                        << " must be blank, the window does not show them";
                    return false;
                }
            }
        }
        const std::uint8_t end = scroll_text[p * page_bytes + page_lines * line_bytes];
        place = {p, page_lines - 1, line_bytes};
        if (p + 1 < pages && end != end_of_page) {
            Text text = rule_of(diagnostic);
            text << "page " << p + 1 << " must end with ";
            text.byte(end_of_page) << ", the end of a page, not ";
            text.byte(end);
            return false;
        }
        if (p + 1 == pages && end != end_of_message) {
            Text text = rule_of(diagnostic);
            text << "the message must end with ";
            text.byte(end_of_message) << ", not ";
            text.byte(end);
            return false;
        }
    }
    for (const Role& role : roles) {
        const int position = role.fits(line_of(scroll_text, role.page - 1, role.line - 1));
        if (position < 0) continue;
        place = {role.page - 1, role.line - 1, position};
        rule_of(diagnostic) << "page " << role.page << ", line " << role.line << ' ' << role.rule;
        return false;
    }
    return true;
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

// "== page N ==" for page N.
bool page_header(const TextLine& line, int page) {
    char expected[16];
    Text(expected, sizeof expected) << "== page " << page << " ==";
    std::size_t k = 0;
    for (; expected[k]; ++k)
        if (k == line.length || line.text[k] != expected[k]) return false;
    return k == line.length;
}

bool text_fault(Diagnostic& diagnostic, std::size_t line, std::size_t column) {
    diagnostic.line = line < 1 ? 1 : line;
    diagnostic.column = column < 1 ? 1 : column;
    return false;
}

// Where the text's lines went: for each message line its line in the text
// and the position at which the text's first column was placed.
struct Origin {
    std::size_t number;
    int offset;
};

// The 19 positions of one message line, centred in positions 0-16 unless
// written indented or after a bar (an odd spare space goes to the right).
bool place_line(const TextLine& line, std::uint8_t* out, Origin& origin, Diagnostic& diagnostic) {
    // A bar in the first column places the text after it from position 0,
    // exactly as written: text that starts at position 0 without filling
    // the line could otherwise only be centred.
    const std::size_t bar = line.length > 0 && line.text[0] == exact_placement ? 1 : 0;
    const char* text = line.text + bar;
    std::size_t length = line.length - bar;
    while (length > 0 && text[length - 1] == ' ') --length;
    for (std::size_t x = 0; x < length; ++x) {
        const std::uint8_t c = std::uint8_t(text[x]);
        if (c != ' ' && !font_character(c)) {
            not_a_font_character(rule_of(diagnostic), c);
            return text_fault(diagnostic, line.number, bar + x + 1);
        }
    }
    const bool exact = bar == 1 || (length > 0 && text[0] == ' ');
    constexpr std::size_t positions = line_positions, shown = shown_positions;
    if (exact && length > positions) {
        rule_of(diagnostic) << "line too long: " << length << " positions, a line has " << line_positions;
        return text_fault(diagnostic, line.number, bar + positions + 1);
    }
    if (exact && length > shown) {
        rule_of(diagnostic) << "positions " << shown_positions << '-' << line_positions - 1
                            << " must be blank, the window does not show them";
        return text_fault(diagnostic, line.number, bar + shown + 1);
    }
    if (!exact && length > shown) {
        rule_of(diagnostic) << "line too long: " << length << " characters, at most " << shown_positions
                            << " fit in the window";
        return text_fault(diagnostic, line.number, shown + 1);
    }
    // From here the line fits the window.
    const int fitted = int(length);
    const int left = exact ? 0 : (shown_positions - fitted) / 2;
    for (int k = 0; k < line_positions; ++k) {
        const int x = k - left;
        out[k] = x >= 0 && x < fitted ? std::uint8_t(text[x]) : blank;
    }
    out[line_positions] = end_of_line;
    origin = {line.number, left - int(bar)};
    return true;
}

}  // namespace

std::size_t format_diagnostic(const char* file, const Diagnostic& diagnostic, char* out, std::size_t size) {
    Text text(out, size);
    const bool named = file != nullptr && file[0] != '\0';
    if (named) text << file;
    if (diagnostic.line > 0) {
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

bool place_message_line(const char* text, std::size_t length, std::uint8_t (&positions)[line_positions],
                        Diagnostic& diagnostic) {
    std::uint8_t placed[line_bytes];
    Origin origin;
    if (!place_line(TextLine{text, length, 1}, placed, origin, diagnostic)) return false;
    for (int k = 0; k < line_positions; ++k) positions[k] = placed[k];
    return true;
}

int picture_faults(const std::uint8_t* picture, Diagnostic* faults, int room) {
    int found = 0;
    for (int y = 0; y < picture_height; ++y)
        for (int x = 0; x < picture_width; ++x) {
            const int value = picture[y * picture_width + x];
            if (pixel_allowed(x, y, value)) continue;
            if (found < room) pixel_fault(faults[found], x, y, value);
            ++found;
        }
    for (int cell = 0; cell < glyph_cells; ++cell) {
        Diagnostic beyond;
        if (!check_glyph(picture, cell, found < room ? faults[found] : beyond)) ++found;
    }
    return found;
}

bool check_picture(const std::uint8_t* picture, Diagnostic& diagnostic) {
    return picture_faults(picture, &diagnostic, 1) == 0;
}

bool check_palette(const std::uint8_t* palette, Diagnostic& diagnostic) {
    constexpr const char* names[] = {"red", "green", "blue"};
    constexpr int highest_level = 63, highest_stored = 31;
    constexpr int first_black = logo_last_index + 1;
    for (int entry = 0; entry < platform::dac_entries; ++entry) {
        const std::uint8_t* rgb = palette + 3 * entry;
        for (int c = 0; c < 3; ++c) {
            if (rgb[c] <= highest_stored) continue;
            Text text = rule_of(diagnostic);
            diagnostic.palette_entry = entry;
            text << names[c] << ' ' << int(rgb[c]) << " is above "
                 << (rgb[c] > highest_level ? highest_level : highest_stored)
                 << (rgb[c] > highest_level ? ", the DAC's highest level"
                                            : ", the brightest a stored colour may be");
            return false;
        }
        if (entry >= first_black && (rgb[0] | rgb[1] | rgb[2]) != 0) {
            Text text = rule_of(diagnostic);
            diagnostic.palette_entry = entry;
            text << '(' << int(rgb[0]) << ", " << int(rgb[1]) << ", " << int(rgb[2])
                 << ") is not black: entries " << first_black << '-' << platform::dac_entries - 1
                 << " are stored black";
            return false;
        }
    }
    return true;
}

BoardName board_name(const std::uint8_t* scroll_text) {
    const Line line = line_of(scroll_text, 0, 1);
    return {line.bytes + line.first, line.end - line.first};
}

bool check_scroll_text(const std::uint8_t* scroll_text, Diagnostic& diagnostic) {
    Place place;
    if (check_message(scroll_text, place, diagnostic)) return true;
    diagnostic.line = place.page * page_lines + place.line + 1;
    diagnostic.column = place.position + 1;
    return false;
}

bool parse_message(const char* text, std::size_t size, std::uint8_t (&out)[scroll_text_bytes],
                   Diagnostic& diagnostic) {
    Origin origins[pages * page_lines] = {};
    int page = 0;   // pages begun
    int lines = 0;  // lines of the page begun last
    std::size_t last = 0;  // the number of the last line that is not a comment
    if (utf16(text, size)) {
        rule_of(diagnostic) << "the text is UTF-16; save it as UTF-8 or ASCII";
        return text_fault(diagnostic, 1, 1);
    }
    Lines reader(text, size);
    TextLine line;
    while (reader.next(line)) {
        if (comment(line)) continue;
        last = line.number;
        if (starts_with(line, "==")) {
            if (!page_header(line, page + 1)) {
                rule_of(diagnostic) << "expected the page header '== page " << page + 1 << " =='";
                return text_fault(diagnostic, line.number, 1);
            }
            if (page > 0 && lines != page_lines) {
                rule_of(diagnostic) << "page " << page << " has " << lines << " lines, not " << page_lines;
                return text_fault(diagnostic, line.number, 1);
            }
            if (page == pages) {
                rule_of(diagnostic) << "the message has " << pages << " pages, not more";
                return text_fault(diagnostic, line.number, 1);
            }
            ++page;
            lines = 0;
            continue;
        }
        if (page == 0) {
            rule_of(diagnostic) << "text before the first page header '== page 1 =='";
            return text_fault(diagnostic, line.number, 1);
        }
        if (lines == page_lines) {
            rule_of(diagnostic) << "page " << page << " has " << lines + 1 << " lines, not " << page_lines;
            return text_fault(diagnostic, line.number, 1);
        }
        const int index = (page - 1) * page_lines + lines;
        if (!place_line(line, out + (page - 1) * page_bytes + lines * line_bytes, origins[index], diagnostic))
            return false;
        ++lines;
        if (lines == page_lines) out[page * page_bytes - 1] = page == pages ? end_of_message : end_of_page;
    }
    if (page != pages) {
        rule_of(diagnostic) << "the message has " << page << " pages, not " << pages;
        return text_fault(diagnostic, last, 1);
    }
    if (lines != page_lines) {
        rule_of(diagnostic) << "page " << page << " has " << lines << " lines, not " << page_lines;
        return text_fault(diagnostic, last, 1);
    }
    Place place;
    if (check_message(out, place, diagnostic)) return true;
    const Origin& origin = origins[place.page * page_lines + place.line];
    const int column = place.position - origin.offset + 1;
    return text_fault(diagnostic, origin.number, column < 1 ? 1 : std::size_t(column));
}

namespace {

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

}  // namespace

std::size_t message_text_of_lines(const char* lines, std::size_t length, char* out, std::size_t size) {
    CountedText text(out, size);
    int line = 0;
    for (std::size_t k = 0; k < length; ++k) {
        if (line % page_lines == 0 && (k == 0 || lines[k - 1] == '\n')) text.page_header(line / page_lines);
        text.put(lines[k]);
        if (lines[k] == '\n') ++line;
    }
    return text.length();
}

std::size_t format_message(const std::uint8_t* scroll_text, char* out, std::size_t size) {
    CountedText text(out, size);
    const auto put = [&](char c) { text.put(c); };
    for (int p = 0; p < pages; ++p) {
        text.page_header(p);
        for (int j = 0; j < page_lines; ++j) {
            const Line l = line_of(scroll_text, p, j);
            // Centred text is written as it reads; other text keeps its
            // leading spaces, or takes the bar when it has none.
            const bool centred = l.first == (shown_positions - (l.end - l.first)) / 2;
            if (!l.blank() && !centred && l.first == 0) put(exact_placement);
            for (int k = l.blank() || centred ? l.first : 0; k < l.end; ++k) put(char(l.bytes[k]));
            put('\n');
        }
    }
    return text.length();
}

}  // namespace assets
