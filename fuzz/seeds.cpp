// Writes the seed corpora of the fuzz targets into DIR/TARGET/: the valid
// forms of each input and one of each broken kind the tests refuse, small
// and few. Run by hand after a reader changes what it accepts:
//   build/fuzz/bin/phosphor_fuzz_seeds fuzz/corpus src/assets/scroll_text.txt
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "assets/advert.hpp"
#include "assets/crc32.hpp"
#include "assets/layout.hpp"
#include "assets/palette.hpp"
#include "host/advert/pack_block.hpp"
#include "host/image/image.hpp"
#include "platform/pc.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Both the PNG seeds and the advert block seeds start from these tables. Their members are
// pointers into the built-in block, so a seed that needs another picture copies it into a vector
// first, as advert_block_seeds does for broken_rule.advert.
const assets::Tables builtin = assets::tables_of_block(assets::builtin_block);

// The folder is made first, since an ofstream creates no directories. Binary mode keeps LF, CR and
// NUL bytes as they are on every platform. A file of the same name is replaced, while files under
// other names stay in the folder.
void write(const fs::path& folder, const std::string& name, const Bytes& bytes) {
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The length comes from the string and not from a closing NUL, so texts with NUL bytes inside,
// such as the UTF-16 message and the command lines, are written whole.
void write(const fs::path& folder, const std::string& name, const std::string& text) {
    write(folder, name, Bytes(text.begin(), text.end()));
}

// ---- Messages ------------------------------------------------------------------

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Only the first match is replaced, in a copy of the caller's text. A missing match throws, so
    // a seed that is meant to be broken can't be written unchanged after the built-in message is
    // reworded.
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("the built-in message has no '" + from + "'");
    return text.replace(at, from.size(), to);
}

void message_seeds(const fs::path& folder, const std::string& text) {
    // The built-in text without its comments, and in other line ends.
    std::string plain;
    // getline takes off each LF and the loop puts one back, so plain ends with a line break even
    // when the source file does not. Lines that start with # are dropped.
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("#", 0) != 0) plain += line + "\n";
    write(folder, "built_in.txt", plain);
    write(folder, "crlf_no_last_break.txt", replaced(replaced(plain, "\n", "\r\n"), "1994\n", "1994"));
    // The breaks on both sides make the match a line that is exactly "cathode", not the word
    // inside a longer line.
    write(folder, "indented.txt", replaced(plain, "\ncathode\n", "\n  cathode\n"));
    // Messages of other shapes, which a made advert may have.
    write(folder, "one_line.txt", "== page 1 ==\n|kettle bbs\n");
    // A comment line, an empty line between two pages, and pages of one, one and three lines.
    write(folder, "short_pages.txt",
          "# a comment\n== page 1 ==\nkettle\n\n== page 2 ==\none\n== page 3 ==\na\nb\nc\n");
    std::string sixteen;
    // Sixteen pages of six lines make 96 lines of text under 16 headings. The broken seed
    // seventeen_pages.txt goes one page past this.
    for (int p = 1; p <= 16; ++p) {
        sixteen += "== page " + std::to_string(p) + " ==\n";
        for (int j = 1; j <= 6; ++j)
            sixteen += "page " + std::to_string(p) + " line " + std::to_string(j) + "\n";
    }
    write(folder, "sixteen_pages.txt", sixteen);
    // As other editors save it: after a UTF-8 byte-order mark, lines ended
    // by CR alone, and UTF-16, which is refused.
    write(folder, "byte_order_mark.txt", "\xEF\xBB\xBF" + plain);
    std::string cr_alone = plain;
    // One byte takes the place of one byte, so the text keeps its length.
    for (char& c : cr_alone) c = c == '\n' ? '\r' : c;
    write(folder, "cr_alone.txt", cr_alone);
    // FF FE is the byte-order mark of little-endian UTF-16. Each character then becomes its own
    // byte and a NUL, so "k" is written as 6B 00. This holds for ASCII text only.
    std::string utf16 = "\xFF\xFE";
    for (const char c : plain) utf16 += std::string(1, c) + '\0';
    write(folder, "utf16.txt", utf16);
    // All but seventeen_pages.txt are the plain text with a single edit, which keeps the rest of
    // the message as it was. The whole array is built before the loop below writes anything, so if
    // one replaced() throws, none of these files is written.
    const std::pair<const char*, std::string> broken[] = {
        {"capital.txt", replaced(plain, "this from", "this From")},
        {"tab.txt", replaced(plain, "cathode", "\tcathode")},
        {"too_long.txt", replaced(plain, "phosphor bbs", "phosphor bbs 24 hrs")},
        {"indented_past_window.txt", replaced(plain, "and the lines", "     and the lines")},
        {"five_lines.txt", replaced(plain, "afterglow\n", "")},
        {"three_pages.txt", plain.substr(0, plain.find("== page 4"))},
        {"five_pages.txt", plain + "== page 5 ==\n"},
        {"pages_out_of_order.txt", replaced(plain, "== page 2 ==", "== page 3 ==")},
        {"text_before_page.txt", "stray\n" + plain},
        {"phone_letter.txt", replaced(plain, "555-2049", "555-20a9")},
        {"credit_without_dots.txt", replaced(plain, "font........quill", "font quill")},
        {"bad_date.txt", replaced(plain, "24/11/1994", "24/13/1994")},
        {"page_without_lines.txt", plain + "== page 5 ==\n"},
        {"seven_lines.txt", replaced(plain, "afterglow\n", "afterglow\nand one more\n")},
        {"seventeen_pages.txt",
         [] {
             // Each page has a single line, so it is the number of pages that sets this text
             // apart.
             std::string text;
             for (int p = 1; p <= 17; ++p) text += "== page " + std::to_string(p) + " ==\nline\n";
             return text;
         }()},
    };
    for (const auto& [name, bytes] : broken) write(folder, name, bytes);
}

// ---- PNG files -------------------------------------------------------------------

struct PngFile {
    // Together with the constructor, the defaults describe the built-in picture as an 8-bit
    // indexed file. A seed changes a field or two of it, and encoded() writes whatever the fields
    // then say.
    int width = assets::picture_width, height = assets::picture_height;
    int bit_depth = 8, colour_type = PNG_COLOR_TYPE_PALETTE;
    std::vector<png_color> colours;
    // Raw row bytes, one palette index each at the default depth. Changing bit_depth or
    // colour_type does not convert them: the same bytes are then read in the new format.
    Bytes pixels;
    bool interlaced = false;

    PngFile() {
        // The palette holds three DAC values a colour, so colour 5 comes from bytes 15, 16 and 17.
        // PNG wants 8-bit channels, hence the conversion.
        for (int i = 0; i < 256; ++i) {
            const std::uint8_t* rgb = builtin.palette + 3 * i;
            colours.push_back({platform::pc::dac_to_8bit(rgb[0]), platform::pc::dac_to_8bit(rgb[1]),
                               platform::pc::dac_to_8bit(rgb[2])});
        }
        pixels.assign(builtin.picture, builtin.picture + assets::picture_bytes);
    }
};

// libpng calls this many times with consecutive pieces of the file. The pointer given to
// png_set_write_fn in encoded() comes back through png_get_io_ptr and is the vector that collects
// them.
void append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// The file is taken by value because the pixels are resized here and libpng wants pointers that
// are not const.
Bytes encoded(PngFile file) {
    const int channels = file.colour_type == PNG_COLOR_TYPE_RGB ? 3 : 1;
    // Rounded up to whole bytes: 320 pixels take 320 bytes at 8 bits, 160 at 4 bits and 960 as
    // RGB.
    const std::size_t row_bytes = (std::size_t(file.width) * std::size_t(channels * file.bit_depth) + 7) / 8;
    // Fits the pixels to the format. A height of 99 drops the last row, 4 bits keep the first half
    // of the bytes, and RGB grows the 32000 bytes to 96000, the added ones zero.
    file.pixels.resize(row_bytes * std::size_t(file.height));
    std::vector<png_bytep> rows;
    // The rows point into file.pixels, so they are taken after the resize, which may move the
    // buffer, and the pixels must stay untouched until png_write_png is done.
    for (int y = 0; y < file.height; ++y) rows.push_back(file.pixels.data() + row_bytes * std::size_t(y));
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // On an error libpng jumps back to this line with a value other than zero, so it has to come
    // before the calls that may fail. The exception ends the run through the handler in main.
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng could not write a seed");
    png_set_write_fn(png, &out, append, nullptr);
    // libpng can look for palette indices past the colour table while it writes. That check is
    // turned off because index_past_table.png is meant to have such indices.
    png_set_check_for_invalid_index(png, 0);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, png_uint_32(file.width), png_uint_32(file.height), file.bit_depth,
                 file.colour_type, file.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (file.colour_type == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, file.colours.data(), int(file.colours.size()));
    png_set_rows(png, info, rows.data());
    // Writes the whole file, from the signature to the end chunk, from the rows set above. For an
    // interlaced file libpng makes the Adam7 passes itself, so the rows are given in plain order
    // either way.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Every call starts from a new PngFile, so the change of one seed never reaches the next.
template <typename Change>
Bytes changed(Change change) {
    PngFile file;
    change(file);
    return encoded(file);
}

// main calls this for two targets, fuzz_picture_png and fuzz_png_parts, so both get the same
// files.
void png_seeds(const fs::path& folder) {
    // captured.png comes from the project's own image::encode_png, while the changed() seeds are
    // written by encoded() above.
    const image::IndexedImage image =
        image::scale_image(builtin.picture, assets::picture_width, assets::picture_height, 1, false);
    const Bytes captured = image::encode_png(image, builtin.palette);
    write(folder, "captured.png", captured);
    write(folder, "interlaced.png", changed([](PngFile& f) { f.interlaced = true; }));
    // 129 colours serve the indices 0 to 128, so 0x80 is the last one that still has a colour. The
    // 22 colours of index_past_table.png stop at index 21.
    write(folder, "short_colour_table.png", changed([](PngFile& f) { f.colours.resize(129); }));
    write(folder, "one_row_short.png", changed([](PngFile& f) { f.height = 99; }));
    write(folder, "rgb.png", changed([](PngFile& f) { f.colour_type = PNG_COLOR_TYPE_RGB; }));
    write(folder, "four_bits.png", changed([](PngFile& f) {
              // A 4-bit index reaches 16 colours at most, so the table has to shrink along with
              // the depth.
              f.bit_depth = 4;
              f.colours.resize(16);
          }));
    write(folder, "not_a_dac_colour.png", changed([](PngFile& f) { f.colours[5] = {100, 20, 30}; }));
    write(folder, "colour_after_logo.png", changed([](PngFile& f) { f.colours[30] = {4, 0, 0}; }));
    write(folder, "index_past_table.png", changed([](PngFile& f) { f.colours.resize(22); }));
    // Row 5, column 3, both counted from 0: byte 1603.
    write(folder, "ink_in_logo.png", changed([](PngFile& f) { f.pixels[5 * 320 + 3] = 0x80; }));
    write(folder, "truncated.png",
          Bytes(captured.begin(), captured.begin() + std::ptrdiff_t(captured.size() / 2)));
    Bytes damaged = captured;
    // The exclusive or with a value other than zero is sure to change the byte, and no checksum is
    // put right afterwards.
    damaged[damaged.size() / 2] ^= 0x55;
    write(folder, "damaged_crc.png", damaged);
}

// ---- Advert blocks ---------------------------------------------------------------

Bytes block_of(const assets::Tables& tables) {
    std::uint8_t slot[assets::advert_slot_bytes];
    // write_block returns the number of bytes it used, and only those are copied out of the slot.
    const std::size_t size = assets::write_block(tables, slot);
    return Bytes(slot, slot + size);
}

// The packed form as the DOS programs end with it: header, then LZ4 HC.
Bytes packed_of(const Bytes& block) { return advert::pack_block(block); }

// A block with one byte changed and its CRC-32 put right, so that the
// fault lies behind the CRC check.
Bytes with_byte(Bytes block, std::size_t at, std::uint8_t value) {
    // `at` must lie before the layout's crc_offset, as the checksum is written there afterwards.
    // If it touches the version at bytes 16 and 17, the new version must be one that layout_of
    // knows, because its result is dereferenced.
    block[at] = value;
    const assets::BlockLayout& layout = *assets::layout_of(assets::read_u16(&block[16]));
    assets::write_u32(&block[layout.crc_offset], assets::crc32(block.data(), layout.crc_offset));
    return block;
}

// Bytes that stand for the code of an executable around its block.
Bytes program_bytes(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    // A fixed pattern, so each run writes the same corpus. With seed 1 it begins 1, 38, 75, and it
    // repeats after 256 bytes.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = std::uint8_t(i * 37 + seed);
    return bytes;
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

void advert_block_seeds(const fs::path& folder) {
    const Bytes block = block_of(builtin);
    const Bytes magic(block.begin(), block.begin() + assets::advert_magic_bytes);
    write(folder, "builtin.advert", block);
    Bytes decoy = block;
    // The copy keeps its magic but not its checksum, so a search that stops at the first magic
    // would miss the real block behind it.
    decoy[40] ^= 1;
    // An executable: code, a stray magic, a copy with a wrong CRC, the block.
    write(folder, "in_a_program.bin",
          joined({program_bytes(300, 1), magic, program_bytes(50, 2), decoy, block, program_bytes(100, 3)}));
    // A DOS program: code, then the packed form at its end.
    write(folder, "dos_program.com", joined({program_bytes(200, 4), packed_of(block)}));

    // Unlike with_byte, this leaves the old CRC-32 in place. It takes a plain function pointer, so
    // the lambdas passed to it can't capture anything.
    const auto damaged = [&](void (*change)(Bytes&)) {
        Bytes bytes = block;
        change(bytes);
        return bytes;
    };
    write(folder, "changed_byte.advert", damaged([](Bytes& b) { b[32 + 5000] ^= 1; }));
    write(folder, "version_3.advert", damaged([](Bytes& b) { assets::write_u16(&b[16], 3); }));
    write(folder, "version_1_read_as_2.advert", damaged([](Bytes& b) { assets::write_u16(&b[16], 2); }));
    // One more than the 32000 bytes of a 320 by 100 picture.
    write(folder, "picture_size.advert", damaged([](Bytes& b) { assets::write_u32(&b[20], 32001); }));
    write(folder, "cut_short.advert", Bytes(block.begin(), block.begin() + 20000));
    write(folder, "magic_only.advert", magic);
    std::vector<std::uint8_t> picture(builtin.picture, builtin.picture + assets::picture_bytes);
    picture[320 * 30 + 100] = 0;  // index 0 inside the logo area, under a right CRC
    write(folder, "broken_rule.advert",
          block_of({1, picture.data(), builtin.palette, builtin.window, builtin.scroll_text}));

    // A made advert: version 2, a green tint, a message of one page of one
    // line; and broken ones behind a right CRC-32.
    Bytes message(assets::message_field_bytes, 0);
    const std::string line = "kettle bbs         ;+";
    // The line is 21 bytes long, with its + at offset 20 and zeros from offset 21 on.
    // made_without_end.advert overwrites that +, and made_byte_after_end.advert puts an x among
    // the zeros at offset 100.
    std::copy(line.begin(), line.end(), message.begin());
    constexpr assets::WindowTable green = assets::window_of({{0, 63, 0}, {0, 32, 0}});
    const Bytes made = block_of({2, builtin.picture, builtin.palette, green.bytes, message.data()});
    // These offsets belong to the version 2 layout, so they fit `made` and not `block`.
    const std::size_t window = assets::block_v2.window_offset, text = assets::block_v2.message_offset;
    write(folder, "made.advert", made);
    write(folder, "made_dos_program.com", joined({program_bytes(200, 8), packed_of(made)}));
    write(folder, "made_in_a_program.bin",
          joined({program_bytes(300, 9), made, Bytes(50, 0), program_bytes(100, 10)}));
    write(folder, "made_reserved_header.advert", with_byte(made, 40, 1));
    write(folder, "made_reserved_window.advert", with_byte(made, window + 9, 5));
    write(folder, "made_tint_too_far.advert", with_byte(made, window + 4, 65));
    write(folder, "made_without_end.advert", with_byte(made, text + 20, ' '));
    write(folder, "made_byte_after_end.advert", with_byte(made, text + 100, 'x'));
    write(folder, "made_second_strip_without_glyphs.advert", with_byte(made, text + 3, 0x85));
    // The first pixel of row 63, counted from 0, gets index 40.
    write(folder, "made_index_above_31.advert",
          with_byte(made, assets::block_v2.picture_offset + 320 * 63, 40));
    Bytes packed = packed_of(block);
    packed[packed.size() / 2] ^= 0x10;
    write(folder, "damaged_packed.com", joined({program_bytes(200, 5), packed}));
    // One DOS program, two adverts: only the packed one is DOS's.
    write(folder, "plain_behind_packed.com", joined({program_bytes(200, 6), packed_of(block), block}));
    Bytes reserved = packed_of(block);
    assets::write_u16(&reserved[18], 1);
    write(folder, "packed_reserved_field.com", joined({program_bytes(200, 7), reserved}));
}

// ---- Command lines ---------------------------------------------------------------

void capture_option_seeds(const fs::path& folder) {
    using namespace std::string_literals;
    // The NUL bytes part the arguments, and the s suffix keeps them in the string. A literal is
    // split where a digit from 0 to 7 follows \0, since "\0" and "2" in one literal would be read
    // as the single character \02.
    const std::pair<const char*, std::string> lines[] = {
        {"frames_png_scale",
         "--frames\0"
         "1-100\0--png\0shots\0--scale\0"
         "2\0--aspect"s},
        {"gif_keys_quiet", "--gif=intro.gif\0--keys=10:0x01,20:81h,5:3\0-q"s},
        {"dump_stdout",
         "--dump\0-\0--frames\0"
         "5"s},
        {"video_assets", "--video\0intro.mp4\0--assets=out"s},
        {"help", "--help\0--bogus"s},
        {"version", "--version"s},
        {"frame_zero", "--png=a\0--frames=0-5"s},
        {"range_backwards", "--png=a\0--frames=5-1"s},
        {"frame_past_last", "--png=a\0--frames=99999999999999999999"s},
        {"two_keys_a_frame", "--png=a\0--keys=1:1,1:2"s},
        {"bad_scan_code", "--png=a\0--keys=1:100h"s},
        {"scale_too_big", "--png=a\0--scale=17"s},
        {"unknown_option", "--png=a\0--bogus"s},
        {"stray_argument", "stray"s},
        {"missing_value", "--png"s},
        {"flag_with_value", "--png=a\0--aspect=1"s},
        {"no_output", "--frames=1-2"s},
        {"path_twice", "--png=a\0--png=b"s},
        {"empty_path", "--gif="s},
        {"video_lossy", "--video=a.mkv\0--lossy"s},
        {"lossy_without_video", "--png=a\0--lossy"s},
        {"video_of_unknown_kind", "--video=a.avi"s},
    };
    for (const auto& [name, bytes] : lines) write(folder, name, bytes);
}

void player_option_seeds(const fs::path& folder) {
    using namespace std::string_literals;
    // In the help seed an unknown option stands behind --help, where the reading has already
    // ended. empty_file_name begins with a NUL, which makes its first argument an empty one.
    const std::pair<const char*, std::string> lines[] = {
        {"window_integer_file",
         "--window\0"
         "960x720\0--integer\0a.advert"s},
        {"scale_fullscreen", "--scale=3\0--fullscreen"s},
        {"help", "--help\0--bogus"s},
        {"version", "--version"s},
        {"window_not_wxh", "--window=960"s},
        {"window_too_small", "--window=159x120"s},
        {"window_and_scale", "--window=640x480\0--scale=2"s},
        {"scale_too_big", "--scale=17"s},
        {"flag_with_value", "--fullscreen=yes"s},
        {"two_files", "a.advert\0b.advert"s},
        {"empty_file_name", ""s + '\0' + "--integer"},
        {"unknown_option", "--fast"s},
        {"missing_value", "--window"s},
    };
    for (const auto& [name, bytes] : lines) write(folder, name, bytes);
}

void make_option_seeds(const fs::path& folder) {
    using namespace std::string_literals;
    // Values come in both forms here, joined by = or as the next argument, and every_option and
    // hand_outs mix the two in one command line.
    const std::pair<const char*, std::string> lines[] = {
        {"every_option", "--message\0m.txt\0--picture=p.png\0--name=bbs-1\0--force\0--out\0out"s},
        {"out_only", "--out=x"s},
        {"help", "--help\0--bogus"s},
        {"version", "--version"s},
        {"no_out", "--message=m.txt"s},
        {"out_twice", "--out=a\0--out=b"s},
        {"empty_out", "--out="s},
        {"missing_value", "--out"s},
        {"flag_with_value", "--out=a\0--force=yes"s},
        {"long_name", "--out=a\0--name=LONGERTHAN8"s},
        {"name_with_a_tab", "--out=a\0--name=a\tb"s},
        {"unknown_option", "--out=a\0--scale=2"s},
        {"stray_argument", "--out=a\0extra"s},
        {"hand_outs",
         "--board=Kettle <BBS>\0--description\0Tea & files\0--no-credit\0--diz=k.diz\0--zip\0"
         "--video\0--gif\0--out=x"s},
        {"board_with_a_newline", "--out=a\0--board=line\none"s},
    };
    for (const auto& [name, bytes] : lines) write(folder, name, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong call returns 2, apart from the 1 of a run that failed.
    if (argc != 3) {
        std::cerr << "usage: phosphor_fuzz_seeds CORPUS_DIR SCROLL_TEXT_TXT\n";
        return 2;
    }
    // Errors from the file system, from replaced() and from encoded() all end up in the handler
    // below. Seeds written before the error stay on disk.
    try {
        const fs::path corpus = argv[1];
        std::ifstream source(argv[2], std::ios::binary);
        std::ostringstream text;
        // A source that can't be opened gives an empty text, and the first replaced() in
        // message_seeds then throws, so the run ends with 1.
        text << source.rdbuf();
        message_seeds(corpus / "fuzz_message", text.str());
        png_seeds(corpus / "fuzz_picture_png");
        png_seeds(corpus / "fuzz_png_parts");
        capture_option_seeds(corpus / "fuzz_capture_options");
        advert_block_seeds(corpus / "fuzz_advert_block");
        player_option_seeds(corpus / "fuzz_player_options");
        make_option_seeds(corpus / "fuzz_make_options");
    } catch (const std::exception& error) {
        std::cerr << "phosphor_fuzz_seeds: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
