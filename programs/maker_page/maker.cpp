// The advert maker on a web page: the rules, the packing and the files of
// phosphor-make, compiled for the browser, so that what the page says about
// an advert and the files it makes are the command line's own. The page
// hands bytes in through one input buffer and reads answers from the
// buffers below; nothing is kept but the advert being edited and the
// picture last read.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "assets/advert.hpp"
#include "assets/crc32.hpp"
#include "assets/glyph_table.hpp"
#include "assets/rules.hpp"
#include "assets/utf8.hpp"
#include "host/advert/advert_file.hpp"
#include "host/advert/archive.hpp"
#include "host/advert/dos_name.hpp"
#include "host/advert/file_id.hpp"
#include "host/advert/maker_font.hpp"
#include "host/advert/page_text.hpp"
#include "host/advert/rule_text.hpp"
#include "host/drawing/icon.hpp"
#include "host/logo/choices.hpp"
#include "host/logo/logo.hpp"
#include "host/logo/png_stream.hpp"
#include "host/png/picture_png.hpp"
#include "host/png/png_parts.hpp"
#include "platform/pc.hpp"
#include "platforms/web/export.hpp"

namespace {

// The page reads a file whole when the command line would: up to 16 MB
// (advert::max_advert_file_bytes), and a picture's pixels inflated behind
// its PNG. The buffer grows to what it is handed.
constexpr std::size_t input_most = advert::max_advert_file_bytes + (1 << 20);
std::vector<std::uint8_t> input_buffer(1 << 16);
std::uint8_t* input = input_buffer.data();
std::size_t input_room = input_buffer.size();

// The advert being edited: the page starts from the intro's own, which
// the module finds in phosphor.wasm (maker_load), so that it carries no
// second copy of it. What it makes is a version-2 block, as phosphor-make's.
struct Edited {
    std::uint8_t picture[assets::picture_bytes];
    std::uint8_t palette[platform::dac_bytes];
    std::uint8_t window[assets::window_table_bytes];
    std::uint8_t scroll_text[assets::message_field_bytes];
    assets::Tables tables() const { return {2, picture, palette, window, scroll_text}; }
};
Edited edited;

// The picture last decoded from a PNG file, before its rules are checked:
// the page draws it as it is when they refuse it.
struct DecodedPng {
    png::PictureTables tables;
    std::uint8_t colours[3 * png::max_colours];
    int colour_count;
};
DecodedPng decoded;
std::uint8_t png_stream[png::max_compressed_pixel_bytes];

// The logo last read, its pixels kept so that a change of its options fits
// it again without reading it again.
logo::png::Stream logo_stream;
logo::Image logo_image;

// The last answer: a rule broken, with its place, or a file made; for a
// fault of the message, the line of the page's (0-23) it lies on, or -1.
assets::Diagnostic diagnostic;
int message_line = -1;
char diagnostic_text[512];
std::vector<std::uint8_t> output;
std::string text;

// Every pixel of a refused picture that breaks a rule, for the page to
// mark them all at once: the first ones, and how many there are.
struct PixelFaults {
    static constexpr int room = 64;
    int count = 0;
    struct Fault {
        int x, y;
        char text[256];
    } listed[room];
};
PixelFaults faults;

// The pixels among a refused picture's faults.
void list_pixel_faults(const assets::Faults& found, const char* file) {
    faults = {};
    for (int i = 0; i < found.kept(); ++i) {
        if (found[i].x < 0) continue;
        if (faults.count < PixelFaults::room) {
            PixelFaults::Fault& fault = faults.listed[faults.count];
            fault.x = found[i].x;
            fault.y = found[i].y;
            assets::format_diagnostic(file, found[i], fault.text, sizeof fault.text);
        }
        ++faults.count;
    }
    // Those past the room kept are pixels too: the other faults come first.
    faults.count += found.count() - found.kept();
}

// A version-1 block is the built-in advert's: the maker starts from it in
// its own font, as phosphor-make does; a made advert keeps its strips, and
// gets the maker's second strip only where it has none.
void take(const assets::Tables& tables) {
    std::memcpy(edited.picture, tables.picture, sizeof edited.picture);
    if (tables.version == 1)
        advert::draw_maker_font(edited.picture);
    else
        advert::fill_empty_second_strip(edited.picture);
    std::memcpy(edited.palette, tables.palette, sizeof edited.palette);
    std::memcpy(edited.window, tables.window, sizeof edited.window);
    std::memset(edited.scroll_text, 0, sizeof edited.scroll_text);
    std::memcpy(edited.scroll_text, tables.scroll_text,
                (tables.version == 1 ? assets::block_v1 : assets::block_v2).message_bytes);
}

void refuse(const char* file) {
    assets::format_diagnostic(file, diagnostic, diagnostic_text, sizeof diagnostic_text);
}

void refuse_with(const std::string& line) {
    diagnostic = {};
    const std::size_t length =
        line.size() < sizeof diagnostic_text ? line.size() : sizeof diagnostic_text - 1;
    std::memcpy(diagnostic_text, line.data(), length);
    diagnostic_text[length] = '\0';
}

// The file's header, colour table and zlib stream (into png_stream).
bool read_png(int size, png::Contents& contents) {
    return png::check_file(input, std::size_t(size), diagnostic) &&
           png::read_chunks(input, std::size_t(size), contents, png_stream, diagnostic);
}

advert::Block edited_block() { return advert::block_of(edited.tables()); }

// The first of `found`, the line the page shows.
void keep_first(const assets::Faults& found) {
    diagnostic = found.count() > 0 ? found[0] : assets::Diagnostic{};
}

// The pages' lines as the page last handed them in (maker_text_of_lines):
// how many lines each page has, which may be more than a page takes.
std::vector<int> edit_shape{assets::page_lines};

// The text line of line `line` of page `page` (both from 0; line -1 is the
// page's header) in the text form of the page's lines.
std::size_t text_line_of(int page, int line) {
    std::size_t at = 1;
    for (int p = 0; p < page && p < int(edit_shape.size()); ++p)
        at += std::size_t(edit_shape[std::size_t(p)]) + 1;
    return at + std::size_t(line + 1);
}

// A fault of the text form the page's lines make (message_text_of_lines)
// placed as the page shows it, in the user's terms: "page 1, line 3,
// column 10", or the page alone for its header.
void in_pages_and_lines(assets::Diagnostic& fault) {
    if (fault.page > 0 || fault.line == 0) return;
    for (int page = 0; page < int(edit_shape.size()); ++page) {
        if (fault.line == text_line_of(page, -1)) {
            fault.page = page + 1;
            fault.line = fault.column = 0;
            return;
        }
        for (int line = 0; line < edit_shape[std::size_t(page)]; ++line)
            if (fault.line == text_line_of(page, line)) {
                fault.page = page + 1;
                fault.line = std::size_t(line + 1);
                return;
            }
    }
}

// The index among all the page's lines (from 0) of line `line` (from 1) of
// page `page` (from 1), or -1.
int flat_line(int page, std::size_t line) {
    if (page < 1 || line < 1 || page > int(edit_shape.size()) ||
        line > std::size_t(edit_shape[std::size_t(page - 1)]))
        return -1;
    int index = int(line) - 1;
    for (int p = 0; p + 1 < page; ++p) index += edit_shape[std::size_t(p)];
    return index;
}

}  // namespace

extern "C" {

// Where the page writes the `size` bytes of the next call; null when they
// would not fit.
PHOSPHOR_EXPORT std::uint8_t* maker_input(int size) {
    if (size < 0 || std::size_t(size) > input_most) return nullptr;
    if (std::size_t(size) > input_buffer.size()) {
        input_buffer.resize(std::size_t(size));
        input = input_buffer.data();
        input_room = input_buffer.size();
    }
    return input;
}

// Whether a file of `size` bytes named `file` is one the command line
// reads (`picture` for a picture's PNG, else a file that carries an
// advert); if not, the command line's line is the diagnostic.
PHOSPHOR_EXPORT int maker_takes(double size, const char* file, int picture) {
    if (size <= double(advert::max_advert_file_bytes)) return 1;
    refuse_with(advert::too_large(file, advert::max_advert_file_bytes,
                                  picture ? advert::any_picture_file : advert::any_advert_file));
    return 0;
}

// The last refusal, as phosphor-make prints it, and its place.
PHOSPHOR_EXPORT const char* maker_diagnostic() { return diagnostic_text; }
PHOSPHOR_EXPORT int maker_diagnostic_line() { return diagnostic.line; }
PHOSPHOR_EXPORT int maker_diagnostic_column() { return diagnostic.column; }
PHOSPHOR_EXPORT int maker_diagnostic_x() { return diagnostic.x; }
PHOSPHOR_EXPORT int maker_diagnostic_y() { return diagnostic.y; }
PHOSPHOR_EXPORT int maker_diagnostic_palette_entry() { return diagnostic.palette_entry; }

// The pixels of the last picture refused, when a pixel was: their number,
// and the place and line of each of the first maker_pixel_faults_listed().
PHOSPHOR_EXPORT int maker_pixel_fault_count() { return faults.count; }
PHOSPHOR_EXPORT int maker_pixel_faults_listed() {
    return faults.count < PixelFaults::room ? faults.count : PixelFaults::room;
}
PHOSPHOR_EXPORT int maker_pixel_fault_x(int i) { return faults.listed[i].x; }
PHOSPHOR_EXPORT int maker_pixel_fault_y(int i) { return faults.listed[i].y; }
PHOSPHOR_EXPORT const char* maker_pixel_fault_text(int i) { return faults.listed[i].text; }

// The last file made, or text written.
PHOSPHOR_EXPORT const std::uint8_t* maker_output() { return output.data(); }
PHOSPHOR_EXPORT int maker_output_size() { return int(output.size()); }
PHOSPHOR_EXPORT const char* maker_text() { return text.c_str(); }

// The edited picture as the VGA shows it through the stored palette, RGBA.
std::uint8_t picture_rgba[4 * assets::picture_bytes];

// The tables being edited, for the page to draw from.
PHOSPHOR_EXPORT const std::uint8_t* maker_picture() { return edited.picture; }
PHOSPHOR_EXPORT const std::uint8_t* maker_picture_rgba() {
    std::uint8_t colours[platform::dac_entries][4];
    platform::pc::dac_colours(edited.palette,
                              [&](int entry, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
                                  colours[entry][0] = red;
                                  colours[entry][1] = green;
                                  colours[entry][2] = blue;
                                  colours[entry][3] = 255;
                              });
    for (int i = 0; i < assets::picture_bytes; ++i)
        std::memcpy(picture_rgba + 4 * i, colours[edited.picture[i]], 4);
    return picture_rgba;
}

// The shape of the message and its font and the sizes of the pictures, for
// the page to build its editor and its canvases from: most pages, most lines a page,
// positions a line (the text form may put a bar before them), positions the
// window shows, glyph width and height, the picture's width and height, the
// screen's width and height.
constexpr int layout[] = {assets::most_pages,      assets::page_lines,     assets::line_positions,
                          assets::shown_positions, assets::glyph_width,    assets::glyph_height,
                          assets::picture_width,   assets::picture_height, platform::screen_width,
                          platform::screen_height};
PHOSPHOR_EXPORT const int* maker_layout() { return layout; }
// The files of the intro's page, as the build lists them, separated by
// spaces: a copy of the page holds them all.
PHOSPHOR_EXPORT const char* maker_page_files() { return PHOSPHOR_WEB_PAGE_FILES; }
// The characters the font has, both strips in the order of their cells, in
// UTF-8.
char font_characters[assets::font_cells * assets::most_utf8_bytes + 1];
PHOSPHOR_EXPORT const char* maker_font_characters() {
    int at = 0;
    for (int cell = 0; cell < assets::font_cells; ++cell)
        at += assets::write_utf8(assets::character_of_byte(assets::byte_of_cell(cell)), font_characters + at);
    font_characters[at] = '\0';
    return font_characters;
}

// One line of the text form (`size` bytes of input) as the window shows
// it, drawn with the edited picture's font: the shown positions' ink, one
// byte a pixel, rows top first. A line too long is drawn from position 0,
// and characters the font lacks are left blank.
constexpr int line_ink_width = assets::shown_positions * assets::glyph_width;
std::uint8_t line_ink[line_ink_width * assets::glyph_height];

PHOSPHOR_EXPORT const std::uint8_t* maker_line_ink(int size) {
    std::uint8_t positions[assets::line_positions];
    assets::Faults none(nullptr, 0);
    assets::place_message_line(reinterpret_cast<const char*>(input), size, positions, none);
    std::memset(line_ink, 0, sizeof line_ink);
    for (int k = 0; k < assets::shown_positions; ++k) {
        const std::uint8_t cell_number = assets::glyph_table.cell[positions[k]];
        if (cell_number == assets::no_cell) continue;
        const std::uint8_t* const cell = edited.picture + assets::cell_offset(cell_number);
        for (int y = 0; y < assets::glyph_height; ++y)
            for (int x = 0; x < assets::glyph_width; ++x)
                line_ink[y * line_ink_width + k * assets::glyph_width + x] =
                    cell[y * assets::picture_width + x] == assets::glyph_ink;
    }
    return line_ink;
}

// One line of the message as the page edits it (`size` bytes of input),
// line `index` of all the pages' (from 0, as maker_text_of_lines last had
// them), checked alone as --message checks each of its lines, its fault at
// its page and line: the page marks every line that breaks a rule of its
// own, not only the first.
PHOSPHOR_EXPORT int maker_check_line(int size, int index, const char* file) {
    std::uint8_t positions[assets::line_positions];
    assets::Diagnostic first;
    assets::Faults found(&first, 1);
    diagnostic = {};
    if (assets::place_message_line(reinterpret_cast<const char*>(input), size, positions, found)) return 1;
    keep_first(found);
    int page = 0, line = index;
    while (page + 1 < int(edit_shape.size()) && line >= edit_shape[std::size_t(page)])
        line -= edit_shape[std::size_t(page++)];
    diagnostic.page = page + 1;
    diagnostic.line = std::size_t(line + 1);
    message_line = index;
    (void)file;
    refuse(nullptr);
    return 0;
}

// The message's lines as the page edits them (`size` bytes of input: the
// lines of its pages in turn, each ended by a line feed, a line of a lone
// form feed between two pages) in the text form --message reads, into
// maker_text(). The shape is kept for placing the faults on the page.
PHOSPHOR_EXPORT void maker_text_of_lines(int size) {
    const char* lines = reinterpret_cast<const char*>(input);
    edit_shape.assign(1, 0);
    for (int k = 0; k < size; ++k) {
        if (lines[k] != '\n') continue;
        const bool page_break =
            k >= 1 && lines[k - 1] == assets::page_break && (k == 1 || lines[k - 2] == '\n');
        if (page_break)
            edit_shape.push_back(0);
        else
            ++edit_shape.back();
    }
    std::vector<char> form(assets::message_text_of_lines(lines, std::size_t(size), nullptr, 0) + 1);
    assets::message_text_of_lines(lines, std::size_t(size), form.data(), form.size());
    text = form.data();
}

// The line among all the page's lines (from 0) where the last fault of a
// message lies, or -1 when it lies on none (a page header, or no line).
PHOSPHOR_EXPORT int maker_diagnostic_message_line() { return message_line; }

// The CRC-32 of `size` bytes of input, for the zip file's entries.
PHOSPHOR_EXPORT std::uint32_t maker_crc32(int size) { return assets::crc32(input, std::size_t(size)); }

// A message in its text form (`size` bytes of input), as --message reads
// it: on success it replaces the edited message.
PHOSPHOR_EXPORT int maker_set_message(int size, const char* file) {
    std::uint8_t message[assets::message_field_bytes];
    assets::Diagnostic first;
    assets::Faults found(&first, 1);
    diagnostic = {};
    assets::MessageOrigins origins;
    if (assets::parse_message(reinterpret_cast<const char*>(input), std::size_t(size), message, found,
                              &origins)) {
        // Each character needs its glyph in the edited picture's strips.
        assets::custom_message_faults(message, sizeof message, edited.picture, found);
        if (found.count() > 0) assets::place_in_text(origins, first);
    }
    if (found.count() > 0) {
        keep_first(found);
        (void)file;
        in_pages_and_lines(diagnostic);
        message_line = flat_line(diagnostic.page, diagnostic.line);
        refuse(nullptr);
        return 0;
    }
    std::memcpy(edited.scroll_text, message, sizeof message);
    return 1;
}

// A picture from a PNG file, in three steps around the browser's inflate,
// which the module leaves to the page: maker_png_stream checks the file
// (`size` bytes of input) and gives its zlib stream in maker_output() and
// the size of the stream inflated as its answer (0 when refused);
// maker_png_pixels takes the file again followed by the stream inflated
// (`inflated_size` bytes, or -1 if it did not inflate) and decodes the
// picture into maker_png_indices() and maker_png_colours(); then
// maker_set_png_picture checks it as --picture does, and on success it
// replaces the edited picture. Each step refuses with phosphor-make's line.
PHOSPHOR_EXPORT int maker_png_stream(int size, const char* file) {
    png::Contents contents;
    output.clear();
    if (!read_png(size, contents)) {
        refuse(file);
        return 0;
    }
    output.assign(png_stream, png_stream + contents.stream_size);
    return int(png::pixel_data_bytes(contents.header.interlaced));
}

PHOSPHOR_EXPORT int maker_png_pixels(int size, int inflated_size, const char* file) {
    png::Contents contents;
    output.clear();
    decoded.colour_count = 0;
    if (!read_png(size, contents)) {
        refuse(file);
        return 0;
    }
    if (inflated_size < 0 || std::size_t(inflated_size) > input_room - std::size_t(size)) {
        advert::fail(diagnostic, "damaged PNG file: the pixel data does not inflate");
        refuse(file);
        return 0;
    }
    if (!png::unfilter(input + size, std::size_t(inflated_size), contents.header.interlaced,
                       decoded.tables.picture.data(), diagnostic)) {
        refuse(file);
        return 0;
    }
    if (contents.colour_count > 0)
        std::memcpy(decoded.colours, contents.colours, std::size_t(3 * contents.colour_count));
    decoded.colour_count = contents.colour_count;
    return 1;
}

// What maker_set_png_picture's answer 2 means.
PHOSPHOR_EXPORT const char* maker_second_strip_note() { return advert::second_strip_filled; }

PHOSPHOR_EXPORT const std::uint8_t* maker_png_indices() { return decoded.tables.picture.data(); }
PHOSPHOR_EXPORT const std::uint8_t* maker_png_colours() { return decoded.colours; }
PHOSPHOR_EXPORT int maker_png_colour_count() { return decoded.colour_count; }

PHOSPHOR_EXPORT int maker_set_png_picture(const char* file) {
    png::PictureTables tables = decoded.tables;
    faults = {};
    static assets::Diagnostic kept[PixelFaults::room];
    assets::Faults found(kept, PixelFaults::room);
    if (!png::picture_from_indices(decoded.colours, decoded.colour_count, tables, found)) {
        keep_first(found);
        refuse(file);
        list_pixel_faults(found, file);
        return 0;
    }
    std::memcpy(edited.picture, tables.picture.data(), sizeof edited.picture);
    std::memcpy(edited.palette, tables.palette.data(), sizeof edited.palette);
    // As phosphor-make says in its note; 2 tells the page.
    return advert::fill_empty_second_strip(edited.picture) ? 2 : 1;
}

// A logo, as phosphor-make --logo takes it, in two steps around the
// browser's inflate as a picture is read: maker_logo_stream checks the PNG
// (`size` bytes of input) and gives its zlib stream in maker_output() and
// the stream's inflated size as its answer (0 when refused);
// maker_logo_pixels takes the file again followed by the stream inflated
// (`inflated_size` bytes, -1 if it did not inflate) and keeps its pixels.
// maker_fit_logo then fits them with phosphor-make's options (squash 0 or
// 1, dither 0 none, 1 ordered, 2 diffuse, a background #RRGGBB or "", a
// tint by --tint's words) into the edited picture over its font strips.
PHOSPHOR_EXPORT int maker_logo_stream(int size, const char* file) {
    output.clear();
    std::string error;
    if (!logo::png::read_stream(input, std::size_t(size), logo_stream, error)) {
        refuse_with(std::string(file) + ": " + error);
        return 0;
    }
    output = logo_stream.zlib;
    return int(logo::png::inflated_size(logo_stream.header));
}

PHOSPHOR_EXPORT int maker_logo_pixels(int size, int inflated_size, const char* file) {
    std::string error = "damaged PNG file: the pixel data does not inflate";
    if (inflated_size < 0 || std::size_t(inflated_size) > input_room - std::size_t(size) ||
        !logo::png::decode_pixels(logo_stream, input + size, std::size_t(inflated_size), logo_image, error)) {
        refuse_with(std::string(file) + ": " + error);
        return 0;
    }
    return 1;
}

// A logo the page decoded itself (a JPEG): width x height RGBA pixels in
// the input buffer, kept as maker_logo_pixels keeps a PNG's.
PHOSPHOR_EXPORT int maker_logo_rgba(int width, int height, const char* file) {
    std::string error;
    if (width <= 0 || height <= 0 || !logo::check_size(std::uint32_t(width), std::uint32_t(height), error)) {
        refuse_with(std::string(file) + ": " + (error.empty() ? "the picture has no pixels" : error));
        return 0;
    }
    logo_image.width = width;
    logo_image.height = height;
    logo_image.rgba.assign(input, input + 4 * std::size_t(width) * std::size_t(height));
    return 1;
}

PHOSPHOR_EXPORT int maker_fit_logo(int squash, int dither, const char* background, const char* tint_words) {
    logo::Options options;
    options.squash = squash != 0;
    options.dither = dither == 1   ? logo::Dither::ordered
                     : dither == 2 ? logo::Dither::diffuse
                                   : logo::Dither::none;
    if (background[0] != '\0') {
        if (!logo::read_colour(background, options.background)) {
            refuse_with("--background '" + std::string(background) + "': give a colour as #RRGGBB");
            return 0;
        }
        options.key_background = true;
    }
    assets::Tint tint;
    if (!logo::read_tint(tint_words, tint)) {
        refuse_with("--tint '" + std::string(tint_words) + "': " + logo::tint_names() +
                    " or a colour #RRGGBB");
        return 0;
    }
    png::place_logo(logo::fit(logo_image, options), edited.picture, edited.palette);
    std::memcpy(edited.window, assets::window_of(tint).bytes, sizeof edited.window);
    return 1;
}

// The window's tint alone, by --tint's words.
PHOSPHOR_EXPORT int maker_set_tint(const char* tint_words) {
    assets::Tint tint;
    if (!logo::read_tint(tint_words, tint)) return 0;
    std::memcpy(edited.window, assets::window_of(tint).bytes, sizeof edited.window);
    return 1;
}

// The advert in any file that carries one (`size` bytes of input): a
// .advert file, a DOS program, the intro's module.
PHOSPHOR_EXPORT int maker_load(int size, const char* file) {
    advert::Block block;
    std::string error;
    if (!advert::read_advert(input, std::size_t(size), file, block, error)) {
        refuse_with(error);
        return 0;
    }
    take(block.tables());
    return 1;
}

// The DOS name of the program, checked and made uppercase as --name makes
// it, into maker_text(); refused with --name's reason.
PHOSPHOR_EXPORT int maker_dos_name(const char* given) {
    char name[9];
    const char said[] = "The name ";
    std::memcpy(diagnostic_text, said, sizeof said - 1);
    if (!advert::read_dos_name(given, std::strlen(given), name, diagnostic_text + sizeof said - 1,
                               sizeof diagnostic_text - (sizeof said - 1))) {
        diagnostic = {};
        return 0;
    }
    text = name;
    return 1;
}

// The edited message's lines as its text form writes them, page by page,
// each ended by a line feed, a line of a lone form feed between two pages
// (as maker_text_of_lines takes them), into maker_text().
PHOSPHOR_EXPORT void maker_message_lines() {
    char form[assets::message_text_max_bytes];
    assets::format_message(edited.scroll_text, sizeof edited.scroll_text, form, sizeof form);
    const assets::MessageShape shape = assets::message_shape(edited.scroll_text, sizeof edited.scroll_text);
    // The text form is each page's header, then a line for each of its lines.
    const char* at = form;
    const auto next_line = [&at]() {
        const char* start = at;
        while (*at != '\0' && *at != '\n') ++at;
        const std::string line(start, at);
        if (*at == '\n') ++at;
        return line;
    };
    text.clear();
    for (int page = 0; page < shape.pages; ++page) {
        if (page > 0) text += std::string(1, assets::page_break) + "\n";
        next_line();
        for (int j = 0; j < shape.lines[page]; ++j) text += next_line() + "\n";
    }
}

// The files phosphor-make writes, into maker_output() (or maker_text()).
PHOSPHOR_EXPORT void maker_make_advert() {
    const advert::Block block = edited_block();
    output = block.block();
}

PHOSPHOR_EXPORT void maker_make_file_id() {
    const advert::PageWords words = advert::page_words(edited.scroll_text, nullptr, nullptr, true);
    text = advert::file_id_diz(edited.scroll_text, words.board);
}

// The intro's index.html (`size` bytes of input) with the edited advert's
// board in its words, as phosphor-make writes web/index.html, into
// maker_output(); 0 with the fault in maker_diagnostic(). `board` and
// `description` are --board's and --description's texts, each left to the
// message when empty; `credit` 0 is --no-credit.
PHOSPHOR_EXPORT int maker_make_page(int size, const char* board, const char* description, int credit) {
    std::string page(reinterpret_cast<const char*>(input), std::size_t(size)), error;
    const std::string given_board = board, given_description = description;
    for (const auto& [text, what] :
         {std::pair{&given_board, "The board's name"}, std::pair{&given_description, "The description"}}) {
        const std::string fault = advert::page_text_fault(*text);
        if (!fault.empty()) {
            refuse_with(std::string(what) + ": " + fault);
            return 0;
        }
    }
    const advert::PageWords words =
        advert::page_words(edited.scroll_text, given_board.empty() ? nullptr : &given_board,
                           given_description.empty() ? nullptr : &given_description, credit != 0);
    if (!advert::fill_page(page, words, edited.scroll_text, error)) {
        refuse_with("index.html: " + error);
        return 0;
    }
    output.assign(page.begin(), page.end());
    return 1;
}

// The page's icon of the edited advert's logo, size x size pixels of red,
// green, blue and alpha, into maker_output(): phosphor-make's favicon.png
// and icon-192.png before their PNG coding.
PHOSPHOR_EXPORT void maker_icon(int size) {
    const drawing::RgbaImage icon = drawing::render_icon(size, edited.tables());
    output = icon.pixels;
}
constexpr int page_icon_sizes[] = {drawing::favicon_size, drawing::page_icon_size};
PHOSPHOR_EXPORT const int* maker_page_icon_sizes() { return page_icon_sizes; }

// How the archives are written, as phosphor-make writes NAME.ZIP: the DOS
// date and time of every file, and the deflate level.
int archive_facts[3];
PHOSPHOR_EXPORT const int* maker_archive_facts() {
    archive_facts[0] = advert::dos_date(advert::archive_date(edited.scroll_text));
    archive_facts[1] = advert::dos_time;
    archive_facts[2] = advert::archive_level;
    return archive_facts;
}

// A program (`size` bytes of input: a DOS program, or the intro's module
// when `packed` is 0) carrying the edited advert instead of its own.
PHOSPHOR_EXPORT int maker_make_program(int size, int packed, const char* file) {
    output.assign(input, input + size);
    std::string error;
    const advert::Block block = edited_block();
    if (!(packed ? advert::replace_packed(output, block, file, error)
                 : advert::replace_block(output, block, file, error))) {
        output.clear();
        refuse_with(error);
        return 0;
    }
    return 1;
}
}
