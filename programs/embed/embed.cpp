// phosphor-embed: turns the editable sources of the built-in data into what
// the executables carry.
//
//   phosphor-embed sine SINE.txt OUT.cpp
//   phosphor-embed block LOGO.txt FONT.txt MESSAGE.txt OUT.cpp
//   phosphor-embed packed LOGO.txt FONT.txt MESSAGE.txt OUT.bin
//   phosphor-embed advert LOGO.txt FONT.txt MESSAGE.txt OUT.advert
//   phosphor-embed font FONT.txt EXTRA.txt OUT.cpp
//   phosphor-embed find FILE
//   phosphor-embed wasm MODULE.wasm
//
// `block` writes the built-in advert's version-1 block as a C++ byte array,
// the slot the host and web programs carry (the block, then 0 bytes to the
// largest block's size), `font` the maker's font (both strips' rows, the
// first from a font in FONT.txt's form, the second from EXTRA.txt, each
// glyph labelled with its character's code point) as a C++ array for
// host/advert/maker_font.hpp, `packed` the packed form the DOS programs carry at
// the end of their file, `advert` the bare block, a .advert file. The
// palette comes from assets/palette.hpp. Each source is read in its own
// form, and the composed tables must keep every classic rule of
// assets/rules.hpp, the built-in advert's (this tool has none of its own);
// faults stop the build, every one a line with the file, the line and the
// rule (exit code 2), and nothing is written. `find` reports where the
// block (or the packed form) of an executable or .advert file lies, after
// checking it and every rule of its version; exit code 1 with the fault
// otherwise. `wasm` puts the slot of a linked web module back into one
// data segment: the optimiser leaves the runs of zero bytes out of the
// module's data (its memory starts zeroed), which splits the block and
// drops the slot's end. docs/advert.md describes the block and the packed
// form.
#include "programs/embed/embed.hpp"

#include <fcntl.h>
#include <lz4.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assets/advert.hpp"
#include "assets/crc32.hpp"
#include "assets/palette.hpp"
#include "assets/rules.hpp"
#include "assets/utf8.hpp"
#include "host/advert/fault_lines.hpp"
#include "host/advert/pack_block.hpp"
#include "host/arguments/fault.hpp"

namespace embed {

namespace {

// "%08Xh": how the CRC-32 of a block is written.
std::string hex32(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return std::string(text) + 'h';
}

// A fault in a source, at its line: the whole line printed after "error: ".
[[noreturn]] void fail(const std::string& file, int line, const std::string& reason) {
    throw arguments::placed_refusal(file + ":" + std::to_string(line) + ": " + reason);
}

std::string base_name(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw arguments::placed_refusal(path + ": cannot read: " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct SourceLine {
    int number;
    std::string text;
};

// The lines of a source with their numbers, comment lines left out. A
// comment is '#' alone or followed by a space, which no pixel row can hold.
std::vector<SourceLine> content_lines(const std::string& path) {
    const std::string text = read_text(path);
    std::vector<SourceLine> lines;
    std::size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        ++number;
        start = end + 1;
        if (line == "#" || line.rfind("# ", 0) == 0) continue;
        lines.push_back({number, line});
    }
    return lines;
}

constexpr int width = assets::picture_width;
// Indices of the logo map: one character a pixel, base 22; '.' is the background.
constexpr const char* logo_digits = "0123456789abcdefghijkl";
using assets::font_order;

// Where each pixel of the picture came from, so that a broken rule found in
// the composed tables can be reported at its line.
struct Origin {
    std::string logo_file, font_file;
    int logo_line[assets::logo_rows] = {};
    int glyph_line[assets::glyph_cells][assets::glyph_height] = {};
};

void read_logo(const std::string& path, std::uint8_t* picture, Origin& origin) {
    int rows = 0, number = 0;
    for (const SourceLine& line : content_lines(path)) {
        number = line.number;
        if (rows == assets::logo_rows)
            fail(path, number, "the logo area has more than " + std::to_string(assets::logo_rows) + " rows");
        if (int(line.text.size()) != width)
            fail(path, number,
                 "a row must be " + std::to_string(width) + " pixels wide, not " +
                     std::to_string(line.text.size()));
        for (int x = 0; x < width; ++x) {
            const char ch = line.text[std::size_t(x)];
            int value;
            if (ch == '.') {
                value = assets::logo_background;
            } else if (const char* digit = std::strchr(logo_digits, ch); digit != nullptr && ch != '\0') {
                value = int(digit - logo_digits);
            } else {
                fail(path, number,
                     "column " + std::to_string(x) + ": '" + std::string(1, ch) +
                         "' is not a pixel character");
            }
            picture[width * rows + x] = std::uint8_t(value);
        }
        origin.logo_line[rows] = number;
        ++rows;
    }
    if (rows != assets::logo_rows)
        fail(path, number,
             "the logo area has " + std::to_string(rows) + " rows, not " + std::to_string(assets::logo_rows));
    origin.logo_file = path;
}

// The label of the second strip's glyph `cell`: "U+" and its code point in
// hexadecimal, a space and the character in UTF-8.
std::string second_strip_label(int cell) {
    const char32_t character = assets::second_strip_characters[cell];
    char label[16];
    int length = std::snprintf(label, sizeof label, "U+%04X ", unsigned(character));
    length += assets::write_utf8(character, label + length);
    return std::string(label, std::size_t(length));
}

// A font's glyphs into strip `strip` of the picture: the first strip's
// labelled with their character alone, in font_order, the second's with
// second_strip_label, in second_strip_characters' order.
void read_font(const std::string& path, std::uint8_t* picture, Origin& origin, int strip = 0) {
    const std::vector<SourceLine> lines = content_lines(path);
    const int strip_offset = strip == 0 ? assets::font_strip_offset : assets::second_strip_offset;
    int glyphs = 0;
    std::size_t i = 0;
    while (i < lines.size()) {
        const SourceLine& label = lines[i];
        if (label.text.empty()) {
            ++i;
            continue;
        }
        if (strip == 0 && label.text.size() != 1)
            fail(path, label.number, "expected a glyph's character alone on its line");
        const std::string expected_label = glyphs == assets::glyph_cells ? std::string()
                                           : strip == 0                  ? std::string(1, font_order[glyphs])
                                                                         : second_strip_label(glyphs);
        if (glyphs == assets::glyph_cells || label.text != expected_label) {
            const std::string expected = glyphs < assets::glyph_cells ? "'" + expected_label + "'" : "none";
            fail(path, label.number, "glyph '" + label.text + "' out of order, expected " + expected);
        }
        if (i + 1 + assets::glyph_height > lines.size())
            fail(path, label.number,
                 "glyph '" + label.text + "' needs " + std::to_string(assets::glyph_height) + " rows");
        for (int dy = 0; dy < assets::glyph_height; ++dy) {
            const SourceLine& row = lines[i + 1 + std::size_t(dy)];
            if (row.text.size() != std::size_t(assets::glyph_ink_columns) ||
                row.text.find_first_not_of(".#") != std::string::npos)
                fail(path, row.number,
                     "a glyph row is " + std::to_string(assets::glyph_ink_columns) +
                         " characters of '.' and '#'");
            for (int dx = 0; dx < assets::glyph_ink_columns; ++dx)
                if (row.text[std::size_t(dx)] == '#')
                    picture[strip_offset + width * dy + assets::glyph_width * glyphs + dx] =
                        assets::glyph_ink;
            if (strip == 0) origin.glyph_line[glyphs][dy] = row.number;
        }
        ++glyphs;
        i += 1 + assets::glyph_height;
    }
    if (glyphs != assets::glyph_cells)
        fail(
            path, lines.empty() ? 1 : lines.back().number,
            "the font has " + std::to_string(glyphs) + " glyphs, not " + std::to_string(assets::glyph_cells));
    if (strip == 0) origin.font_file = path;
}

// A broken rule of the composed tables, at the source line it came from.
std::string rule_line(const std::string& file, const assets::Diagnostic& diagnostic) {
    return advert::FaultLines::line_of(file, diagnostic);
}

std::string picture_rule_line(const Origin& origin, assets::Diagnostic diagnostic) {
    const int x = diagnostic.x, y = diagnostic.y;
    if (y >= 0 && y < assets::logo_rows && origin.logo_line[y] != 0) {
        diagnostic.line = origin.logo_line[y];
        diagnostic.column = x + 1;
        diagnostic.x = diagnostic.y = -1;
        return rule_line(origin.logo_file, diagnostic);
    }
    const int dy = y - assets::font_strip_row;
    if (x >= 0 && dy >= 0 && dy < assets::glyph_height &&
        origin.glyph_line[x / assets::glyph_width][dy] != 0) {
        diagnostic.line = origin.glyph_line[x / assets::glyph_width][dy];
        diagnostic.column = x % assets::glyph_width + 1;
        diagnostic.x = diagnostic.y = -1;
        return rule_line(origin.font_file, diagnostic);
    }
    // A row neither source writes.
    return rule_line(origin.logo_file + " and " + origin.font_file, diagnostic);
}

// Stops the build with every fault kept, a line each, and how many more.
void stop_if_any(const advert::FaultLines& rules) {
    if (!rules.empty()) throw arguments::placed_refusals(rules.lines());
}

struct Advert {
    std::uint8_t picture[assets::picture_bytes] = {};
    std::uint8_t palette[platform::dac_bytes] = {};
    std::uint8_t scroll_text[assets::scroll_text_bytes] = {};
    std::uint8_t block[assets::advert_slot_bytes] = {};
    std::size_t block_bytes = 0;
};

// The built-in advert is a version-1 block, and keeps every rule of the
// built-in advert (the classic rules).
void compose(const std::string& logo, const std::string& font, const std::string& message, Advert& advert) {
    Origin origin;
    read_logo(logo, advert.picture, origin);
    read_font(font, advert.picture, origin);
    __builtin_memcpy(advert.palette, assets::stored_palette.rgb, sizeof advert.palette);

    const std::string text = read_text(message);
    auto rules = std::make_unique<advert::FaultLines>();
    std::uint8_t field[assets::message_field_bytes];
    assets::MessageOrigins origins;
    if (assets::parse_message(text.data(), text.size(), field, rules->faults(), &origins)) {
        assets::classic_message_faults(field, sizeof field, rules->faults());
        rules->take(message, &origins);
    } else {
        rules->take(message);
    }
    assets::classic_picture_faults(advert.picture, rules->faults());
    rules->take_as(
        [&](const assets::Diagnostic& diagnostic) { return picture_rule_line(origin, diagnostic); });
    assets::classic_palette_faults(advert.palette, rules->faults());
    rules->take("assets/palette.hpp");
    stop_if_any(*rules);

    __builtin_memcpy(advert.scroll_text, field, sizeof advert.scroll_text);
    advert.block_bytes = assets::write_block(
        {1, advert.picture, advert.palette, assets::red_window.bytes, advert.scroll_text}, advert.block);
}

std::string c_array(const std::uint8_t* bytes, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += (i % 20 == 0 ? "    " : " ") + std::to_string(bytes[i]) + ",";
        if (i % 20 == 19 || i + 1 == size) out += "\n";
    }
    return out;
}

// All or nothing: a temporary file beside the target, synced, renamed over it.
void write_file(const std::string& path, const void* bytes, std::size_t size) {
    std::string temporary = path + ".partial-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw arguments::failure("cannot write " + path + ": " + std::strerror(errno));
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::size_t left = size;
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) {
            p += n;
            left -= std::size_t(n);
        }
    }
    const int error = ok ? 0 : errno;
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int reason = error != 0 ? error : errno;
        ::unlink(temporary.c_str());
        throw arguments::failure("cannot write " + path + ": " + std::strerror(reason));
    }
}

void write_text(const std::string& path, const std::string& text) {
    write_file(path, text.data(), text.size());
}

void emit_sine(const std::string& path, const std::string& out) {
    std::vector<int> values;
    int number = 0;
    for (const SourceLine& line : content_lines(path)) {
        number = line.number;
        std::istringstream words(line.text);
        std::string word;
        while (words >> word) {
            std::size_t used = 0;
            int value = 0;
            try {
                value = std::stoi(word, &used);
            } catch (...) {
                used = 0;
            }
            if (used != word.size()) fail(path, number, "'" + word + "' is not an integer");
            values.push_back(value);
        }
    }
    if (values.size() != 360)
        fail(path, number, "the table has " + std::to_string(values.size()) + " entries, not 360");
    std::string text = "// Generated by phosphor-embed from " + base_name(path) +
                       "; edit that.\n"
                       "#include \"assets/sine_table.hpp\"\n\nnamespace assets {\n\n"
                       "const std::array<std::int16_t, 360> sine_table{{\n";
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += (i % 10 == 0 ? "    " : " ") + std::to_string(values[i]) + ",";
        if (i % 10 == 9) text += "\n";
    }
    write_text(out, text + "}};\n\n}  // namespace assets\n");
}

int find(const std::string& path, std::ostream& out, std::ostream& err) {
    const std::string bytes = read_text(path);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    assets::Tables tables;
    assets::BlockError error;
    const auto layout = [](const assets::Tables& found) {
        return found.version == 1 ? assets::block_v1 : assets::block_v2;
    };
    if (assets::read_block(data, bytes.size(), path.c_str(), tables, error)) {
        const std::size_t offset = std::size_t(tables.picture - data) - layout(tables).picture_offset;
        out << path << ": advert block at offset " << offset << ", version " << tables.version << ", CRC-32 "
            << hex32(assets::read_u32(data + offset + layout(tables).crc_offset)) << '\n';
        return arguments::exit_success;
    }
    assets::PackedBlock packed;
    assets::BlockError packed_error;
    if (!assets::find_packed(data, bytes.size(), path.c_str(), packed, packed_error)) {
        // A file with neither form: the plain block's fault says most.
        err << error.message << '\n';
        return arguments::exit_failure;
    }
    static std::uint8_t block[assets::advert_slot_bytes];
    const int size =
        LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data), reinterpret_cast<char*>(block),
                            int(packed.size), int(packed.unpacked));
    if (size != int(packed.unpacked)) {
        err << path << ": damaged packed advert block: it does not unpack into " << packed.unpacked
            << " bytes\n";
        return arguments::exit_failure;
    }
    if (!assets::read_block(block, packed.unpacked, path.c_str(), tables, error)) {
        err << error.message << '\n';
        return arguments::exit_failure;
    }
    out << path << ": packed advert block at offset " << packed.offset << ", " << packed.size
        << " packed bytes, version " << tables.version << ", CRC-32 "
        << hex32(assets::read_u32(tables.picture - layout(tables).picture_offset + layout(tables).crc_offset))
        << '\n';
    return arguments::exit_success;
}

// ---- The web module's data ------------------------------------------------

std::uint32_t read_leb(const std::string& bytes, std::size_t& at, bool is_signed = false) {
    std::uint64_t value = 0;
    int shift = 0;
    std::uint8_t byte;
    do {
        if (at >= bytes.size() || shift > 35)
            throw arguments::placed_refusal("the module is cut short or malformed");
        byte = std::uint8_t(bytes[at++]);
        value |= std::uint64_t(byte & 0x7F) << shift;
        shift += 7;
    } while (byte & 0x80);
    if (is_signed && (byte & 0x40) && shift < 64) value |= ~std::uint64_t(0) << shift;
    return std::uint32_t(value);
}

void put_leb(std::string& out, std::uint32_t value) {
    do {
        std::uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value != 0) byte |= 0x80;
        out += char(byte);
    } while (value != 0);
}

void put_sleb(std::string& out, std::int32_t value) {
    for (;;) {
        const std::uint8_t byte = value & 0x7F;
        value >>= 7;
        if ((value == 0 && !(byte & 0x40)) || (value == -1 && (byte & 0x40))) {
            out += char(byte);
            return;
        }
        out += char(byte | 0x80);
    }
}

struct Segment {
    std::uint32_t address;
    std::string bytes;
};

void restore_wasm_block(const std::string& path) {
    const std::string module = read_text(path);
    if (module.compare(0, 8, std::string("\0asm\1\0\0\0", 8)) != 0)
        throw arguments::placed_refusal(path + ": not a WebAssembly module");
    std::size_t at = 8, data_start = 0, data_end = 0;
    while (at < module.size()) {
        const std::size_t start = at;
        const std::uint8_t id = std::uint8_t(module[at++]);
        const std::uint32_t size = read_leb(module, at);
        if (id == 12)
            throw arguments::placed_refusal(path +
                                            ": a data count section, which this tool does not rewrite");
        if (id == 11) {
            data_start = start;
            data_end = at + size;
        }
        at += size;
    }
    if (data_start == 0) throw arguments::placed_refusal(path + ": no data section");

    at = data_start + 1;
    read_leb(module, at);
    std::vector<Segment> segments(read_leb(module, at));
    for (Segment& segment : segments) {
        // Emscripten writes active segments of memory 0 at constant addresses.
        if (read_leb(module, at) != 0 || std::uint8_t(module[at++]) != 0x41)
            throw arguments::placed_refusal(path + ": a data segment other than at a constant address");
        segment.address = read_leb(module, at, true);
        if (std::uint8_t(module[at++]) != 0x0B)
            throw arguments::placed_refusal(path + ": a data segment other than at a constant address");
        const std::uint32_t size = read_leb(module, at);
        segment.bytes = module.substr(at, size);
        at += size;
    }

    // The block is where a segment holds its magic and the memory there,
    // zeros between the segments included, is a whole block; the segment
    // keeps its whole slot, the 0 bytes after the block too, so that a block
    // of any version can be written over it.
    constexpr std::size_t n = assets::advert_slot_bytes;
    for (const Segment& candidate : segments) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(candidate.bytes.data());
        for (std::size_t k = assets::find_magic(bytes, candidate.bytes.size(), 0); k < candidate.bytes.size();
             k = assets::find_magic(bytes, candidate.bytes.size(), k + 1)) {
            std::string image(n, '\0');
            const std::uint32_t address = candidate.address + std::uint32_t(k);
            for (const Segment& s : segments)
                for (std::size_t i = 0; i < s.bytes.size(); ++i)
                    if (s.address + i >= address && s.address + i < address + n)
                        image[s.address + i - address] = s.bytes[i];
            assets::Tables tables;
            assets::BlockError error;
            if (!assets::open_block(reinterpret_cast<const std::uint8_t*>(image.data()), n, path.c_str(),
                                    tables, error))
                continue;

            // Every segment loses its bytes inside the block, which becomes a
            // segment of its own.
            std::vector<Segment> rewritten;
            for (const Segment& s : segments) {
                const std::uint32_t end = s.address + std::uint32_t(s.bytes.size());
                if (s.address < address)
                    rewritten.push_back(
                        {s.address, s.bytes.substr(0, std::min<std::uint32_t>(end, address) - s.address)});
                if (end > address + n) {
                    const std::uint32_t from = std::max<std::uint32_t>(s.address, address + std::uint32_t(n));
                    rewritten.push_back({from, s.bytes.substr(from - s.address)});
                }
            }
            rewritten.push_back({address, image});
            std::sort(rewritten.begin(), rewritten.end(),
                      [](const Segment& a, const Segment& b) { return a.address < b.address; });

            std::string content;
            put_leb(content, std::uint32_t(rewritten.size()));
            for (const Segment& s : rewritten) {
                content += '\0';
                content += '\x41';
                put_sleb(content, std::int32_t(s.address));
                content += '\x0B';
                put_leb(content, std::uint32_t(s.bytes.size()));
                content += s.bytes;
            }
            std::string section(1, '\x0B');
            put_leb(section, std::uint32_t(content.size()));
            const std::string out =
                module.substr(0, data_start) + section + content + module.substr(data_end);
            write_file(path, out.data(), out.size());
            return;
        }
    }
    throw arguments::placed_refusal(path + ": no advert block in the module's data");
}

// The maker's font: both strips' rows of a made advert's picture, as the
// maker draws them into every picture it makes and into a picture whose
// second strip is empty.
void emit_maker_font(const std::string& font, const std::string& extra, const std::string& target) {
    auto picture = std::make_unique<std::uint8_t[]>(assets::picture_bytes);
    std::fill(picture.get(), picture.get() + assets::picture_bytes, std::uint8_t(0));
    Origin origin;
    read_font(font, picture.get(), origin, 0);
    read_font(extra, picture.get(), origin, 1);
    std::string rows;
    for (const int offset : {assets::font_strip_offset, assets::second_strip_offset}) {
        rows += "{\n";
        for (int dy = 0; dy < assets::glyph_height; ++dy)
            rows += "{\n" +
                    c_array(picture.get() + offset + dy * assets::picture_width, assets::picture_width) +
                    "},\n";
        rows += "},\n";
    }
    write_text(target, "// Generated by phosphor-embed from " + base_name(font) + " and " + base_name(extra) +
                           "; edit those.\n#include \"host/advert/maker_font.hpp\"\n\nnamespace advert {\n\n"
                           "const std::uint8_t maker_font_rows[assets::font_strips][assets::glyph_height]"
                           "[assets::picture_width] = {\n" +
                           rows + "};\n\n}  // namespace advert\n");
}

int usage(std::ostream& err) {
    err << "usage: phosphor-embed sine SINE.txt OUT.cpp\n"
           "       phosphor-embed block|packed|advert LOGO.txt FONT.txt MESSAGE.txt OUT\n"
           "       phosphor-embed font FONT.txt EXTRA.txt OUT.cpp\n"
           "       phosphor-embed find FILE\n"
           "       phosphor-embed wasm MODULE.wasm\n";
    return arguments::exit_usage;
}

}  // namespace

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const std::size_t argc = arguments.size() + 1;
    if (argc < 2) return usage(err);
    const std::string& command = arguments[0];
    const auto argv = [&](std::size_t i) -> const std::string& { return arguments[i - 1]; };
    try {
        if (command == "find" && argc == 3) return find(argv(2), out, err);
        if (command == "wasm" && argc == 3) {
            restore_wasm_block(argv(2));
            return arguments::exit_success;
        }
        if (command == "font" && argc == 5) {
            emit_maker_font(argv(2), argv(3), argv(4));
            return arguments::exit_success;
        }
        if (command == "sine" && argc == 4) {
            emit_sine(argv(2), argv(3));
            return arguments::exit_success;
        }
        if ((command == "block" || command == "packed" || command == "advert") && argc == 6) {
            auto advert = std::make_unique<Advert>();
            compose(argv(2), argv(3), argv(4), *advert);
            const std::string& target = argv(5);
            if (command == "advert") {
                write_file(target, advert->block, advert->block_bytes);
            } else if (command == "packed") {
                const std::vector<std::uint8_t> packed =
                    advert::pack_block({advert->block, advert->block_bytes});
                write_file(target, packed.data(), packed.size());
            } else {
                write_text(target,
                           "// Generated by phosphor-embed from " + base_name(argv(2)) + ", " +
                               base_name(argv(3)) + ", palette.hpp and " + base_name(argv(4)) +
                               "; edit those.\n#include \"assets/advert.hpp\"\n\nnamespace assets {\n\n"
                               "// The version-1 block, then 0 bytes to the slot's end.\n"
                               "alignas(16) const std::uint8_t builtin_block[advert_slot_bytes] = {\n" +
                               c_array(advert->block, advert->block_bytes) +
                               "};\n\n}  // namespace assets\n");
            }
            return arguments::exit_success;
        }
    } catch (const arguments::Fault& fault) {
        // A build tool's lines, as a compiler's: "error: FILE:LINE: ...".
        for (const std::string& line : fault.lines()) err << "error: " << arguments::shown(line) << '\n';
        return fault.exit_code();
    }
    return usage(err);
}

}  // namespace embed
