// phosphor-make run in-process on programs of its own making: every broken
// input refused with its place and rule, exit code 2 and no folder; every
// output carrying the new advert.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assets/crc32.hpp"
#include "host/advert/advert_file.hpp"
#include "host/advert/maker_font.hpp"
#include "host/advert/message_text.hpp"
#include "host/advert/pack_block.hpp"
#include "host/drawing/icon.hpp"
#include "host/image/image.hpp"
#include "host/png/picture_png.hpp"
#include "host/png/template.hpp"
#include "host/recording/recorder.hpp"
#include "make_support.hpp"
#include "programs/make/maker.hpp"
#include "support/builtin_advert.hpp"
#include "support/capture_support.hpp"
#include "support/case_names.hpp"
#include "support/made_advert.hpp"

namespace {

using capture_testing::read_bytes;
using capture_testing::ScratchDirectory;
using make_testing::Bytes;
using make_testing::Fixture;
using make_testing::in_scratch;
using make_testing::make_tool;
using make_testing::MakeRun;
using make_testing::write_file;

// picture.png as the template has it: the letters white.
Bytes picture_png(const std::uint8_t* picture, const std::uint8_t* palette) {
    // Tables wants all five parts, so the red window and the built-in message are passed along,
    // but only entry 0 of the template, picture.png, is taken.
    const assets::Tables tables{2, picture, palette, assets::red_window.bytes, builtin::tables.scroll_text};
    return png::template_of(tables)[0].bytes;
}

// The picture's indices with the stored palette as its colour table, in
// which the letters' entry (80h) is black like the paper's: what a paint
// program that merges equal colours leaves of the font.
Bytes indexed_png(const std::uint8_t* picture, const std::uint8_t* palette) {
    // Scale 1 keeps one PNG pixel for each picture pixel, so a fault reported at pixel (0, 78) is
    // also row 78 of the picture tables.
    return image::encode_png(
        image::scale_image(picture, assets::picture_width, assets::picture_height, 1, false), palette);
}

// The picture as its PNG gives it back: each colour of rows 0-63 numbered
// where it first appears, the rows that never reach the screen 0.
std::vector<std::uint8_t> as_read_back(const std::uint8_t* picture, const std::uint8_t* palette) {
    // Works on copies, so the caller's picture and palette stay as they were. The numbering takes
    // both tables together, because a new index means a colour only along with its palette entry;
    // the picture alone is returned.
    png::PictureTables tables;
    std::copy(picture, picture + assets::picture_bytes, tables.picture.begin());
    std::copy(palette, palette + platform::dac_bytes, tables.palette.begin());
    png::number_by_appearance(tables);
    // Of the rows below the shown ones, just the two font strips are kept, each glyph_height rows
    // high. With the first strip at row 78 and glyphs of 6 rows, rows 78 to 83 stay and row 84 is
    // cleared unless the second strip covers it.
    for (int y = assets::shown_picture_rows; y < assets::picture_height; ++y)
        if (!(y >= assets::font_strip_row && y < assets::font_strip_row + assets::glyph_height) &&
            !(y >= assets::second_strip_row && y < assets::second_strip_row + assets::glyph_height))
            std::fill_n(tables.picture.begin() + y * assets::picture_width, assets::picture_width, 0);
    return {tables.picture.begin(), tables.picture.end()};
}

// The stored scroll text in the form message.txt has. message_with edits this text and the
// expected line numbers are counted in it, so both follow the built-in message if that changes.
std::string builtin_message() {
    return advert::message_text(builtin::scroll_text.data(), builtin::scroll_text.size());
}

// The exported message with one line of text replaced.
std::string message_with(const std::string& line, const std::string& replacement) {
    // Replaces the first occurrence. If the built-in message no longer holds the line, find gives
    // npos and replace throws std::out_of_range, so a case cannot quietly run on an unedited
    // message.
    std::string text = builtin_message();
    text.replace(text.find(line), line.size(), replacement);
    return text;
}

int line_of(const std::string& text, const std::string& line) {
    return 1 + int(std::count(text.begin(), text.begin() + long(text.find(line)), '\n'));
}

// ---- Broken inputs ----------------------------------------------------------

struct BrokenInput {
    const char* name;
    std::string message;   // message.txt's text, or empty for the built-in one
    Bytes picture;         // picture.png's bytes, or empty for the built-in one
    std::string expected;  // every line, with @ for the scratch folder
};

// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// BrokenInput. It prints the name and the expected text and leaves out the picture's bytes.
void PrintTo(const BrokenInput& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "expected", c.expected);
}

// Each case breaks the built-in message, the built-in picture or both, and spells out the complete
// error output. Line numbers are looked up in the unedited message; columns are written out, since
// they follow from the replacement text.
std::vector<BrokenInput> broken_inputs() {
    const std::string text = builtin_message();
    const std::string board = std::to_string(line_of(text, "phosphor bbs"));
    const std::string slogan = std::to_string(line_of(text, "where the glow"));
    const std::string date = std::to_string(line_of(text, "24/11/1994"));
    // Pixel (0, 78) is the first pixel of the first font strip. The text is shared by the case
    // with a broken picture and the one where both inputs are broken.
    const std::string merged =
        "@/picture.png: pixel (0, 78): the font strips hold one colour, (0, 0, 0): the letters' and the "
        "paper's are "
        "the same, so an editor may have merged them";
    // The glyph of 'q' wiped from the strip, where a message needs it.
    auto without_q = builtin::picture_copy();
    // Glyphs stand side by side in the strip, 8 pixels wide, with 'a' first. 'q' is number 16, so
    // its cell begins at column 16 * 8 = 128, which gives the columns 128-135 and rows 78-83 of
    // the expected message.
    for (int dy = 0; dy < assets::glyph_height; ++dy)
        for (int dx = 0; dx < assets::glyph_width; ++dx)
            without_q[std::size_t((assets::font_strip_row + dy) * assets::picture_width + 16 * 8 + dx)] = 0;
    // Columns count from 1. In "phosphor BBS" the capitals are at 10, 11 and 12, and the font's
    // list follows the first of them only. "where the glow never fades" has 26 characters, so the
    // first one too many is at 18. A seventh line or an empty page moves the fault one line below
    // the line looked up. In "font........quill" the 'q' comes after 4 letters and 8 dots, at 13.
    // With both inputs broken, the message's faults come before the picture's.
    return {
        {"capital_letter",
         message_with("phosphor bbs", "phosphor BBS"),
         {},
         "@/message.txt:" + board + ":10: 'B' is not a character of the font (the font has no capitals)" +
             made::font_has +
             "\n"
             "@/message.txt:" +
             board +
             ":11: 'B' is not a character of the font (the font has no capitals)\n"
             "@/message.txt:" +
             board + ":12: 'S' is not a character of the font (the font has no capitals)"},
        {"line_too_long",
         message_with("where the glow", "where the glow never fades"),
         {},
         "@/message.txt:" + slogan + ":18: line too long: 26 characters, at most 17 fit in the window"},
        {"seven_lines_on_a_page",
         message_with("phosphor bbs", "phosphor bbs\nopen all night"),
         {},
         "@/message.txt:" + std::to_string(line_of(text, "0311-555-7311") + 1) +
             ":1: page 1 has more than 6 lines, at most 6 fit in the window"},
        {"a_page_without_lines",
         message_with("24/11/1994", "24/11/1994\n== page 5 =="),
         {},
         "@/message.txt:" + std::to_string(std::stoi(date) + 1) +
             ":1: page 5 has no line: a page has 1 to 6"},
        {"letters_merged_with_the_paper",
         {},
         indexed_png(builtin::picture.data(), builtin::palette.data()),
         merged},
        {"not_a_png", {}, Bytes{'G', 'I', 'F', '8', '9', 'a'}, "@/picture.png: not a PNG file"},
        {"both_inputs_broken", message_with("phosphor bbs", "phosphor BBs"),
         indexed_png(builtin::picture.data(), builtin::palette.data()),
         "@/message.txt:" + board + ":10: 'B' is not a character of the font (the font has no capitals)" +
             made::font_has +
             "\n"
             "@/message.txt:" +
             board + ":11: 'B' is not a character of the font (the font has no capitals)\n" + merged},
        {"a_character_without_its_glyph", message_with("phosphor bbs", "quiet bbs"),
         picture_png(without_q.data(), builtin::palette.data()),
         std::string("phosphor-make: note: @/picture.png: ") + advert::second_strip_filled + "\n" +
             "@/message.txt:" + board +
             ":1: 'q' has no glyph: its cell in the font strip (columns 128-135, rows 78-83) "
             "holds no ink, so it would be typed as nothing\n"
             "@/message.txt:" +
             std::to_string(line_of(text, "font........quill")) +
             ":13: 'q' has no glyph: its cell in "
             "the font strip (columns 128-135, rows 78-83) holds no ink, so it would be typed as nothing"},
    };
}

class MakeBrokenInput : public testing::TestWithParam<BrokenInput> {};

// Runs the tool on the case's inputs and compares the error output as a whole, so a missing, extra
// or reordered report fails as much as a wrong one.
TEST_P(MakeBrokenInput, IsRefusedWithItsPlaceAndRuleAndNothingIsWritten) {
    const BrokenInput& input = GetParam();
    ScratchDirectory scratch;
    std::vector<std::string> arguments{"--out", scratch / "out"};
    // An empty field means the option is not given at all, and the tool falls back on its built-in
    // message or picture. An empty message.txt or picture.png therefore cannot be tested through
    // this struct.
    if (!input.message.empty()) {
        write_file(scratch / "message.txt", input.message);
        arguments.insert(arguments.end(), {"--message", scratch / "message.txt"});
    }
    if (!input.picture.empty()) {
        write_file(scratch / "picture.png", input.picture);
        arguments.insert(arguments.end(), {"--picture", scratch / "picture.png"});
    }
    const MakeRun run = make_tool(arguments);
    EXPECT_EQ(run.code, 2);
    // The scratch folder's path is known only now, so the cases write '@' for it. The '@' in the
    // list of the font's characters is followed by a space and is left alone.
    const std::string expected = in_scratch(scratch.path(), input.expected);
    EXPECT_EQ(run.err, expected + "\n");
    EXPECT_FALSE(std::filesystem::exists(scratch / "out"));
    // Each input given counts as one entry, so a case with both expects 2. A temporary folder left
    // next to the output folder would raise the count.
    EXPECT_EQ(scratch.entries().size(),
              std::size_t(!input.message.empty()) + std::size_t(!input.picture.empty()))
        << "something was left beside the folder";
}

INSTANTIATE_TEST_SUITE_P(Cases, MakeBrokenInput, testing::ValuesIn(broken_inputs()),
                         testing_support::case_name);

// An output folder, an input path or a name that cannot be used, in a scratch folder that already
// holds the folder "taken" and the file "a-file".
struct BadPlace {
    const char* name;
    std::vector<std::string> arguments;  // @ is the scratch folder
    // The first line of the error output, with @ for the scratch folder. Lines after it are not
    // compared.
    std::string expected;
};

void PrintTo(const BadPlace& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "arguments", c.arguments, "expected", c.expected);
}

class MakeBadPlace : public testing::TestWithParam<BadPlace> {};

// Sets up something to lose before the run: a folder with a file in it and a plain file.
// Afterwards both must still be there, with nothing added.
TEST_P(MakeBadPlace, IsRefusedWithExitCode2AndLeavesEverythingAsItWas) {
    ScratchDirectory scratch;
    std::filesystem::create_directory(scratch / "taken");
    write_file(scratch / "taken/keep.txt", std::string("kept"));
    write_file(scratch / "a-file", std::string("a file"));
    std::vector<std::string> arguments = GetParam().arguments;
    // Only a leading '@' is replaced, so "@/taken" becomes the scratch path followed by "/taken",
    // while options such as "--out" pass through unchanged.
    for (std::string& argument : arguments)
        if (argument[0] == '@') argument = scratch.path() + argument.substr(1);
    const MakeRun run = make_tool(arguments);
    EXPECT_EQ(run.code, 2);
    const std::string expected = in_scratch(scratch.path(), GetParam().expected);
    // Cuts the output after its first newline. If there is none, npos + 1 wraps to 0 and the empty
    // string is compared, which fails as it should.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), expected + "\n");
    std::vector<std::string> entries = scratch.entries();
    // A directory listing comes in no promised order, so it is sorted before it is compared.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"a-file", "taken"}));
    EXPECT_EQ(scratch.entries().size(), 2u);
    // The refused folder must also keep its contents: a tool that emptied it before refusing would
    // pass the check on names alone.
    std::ifstream kept(scratch / "taken/keep.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
}

// The file case passes --force and is still refused, since that option replaces folders and not
// files. "LONGERTHAN8" has 11 characters against the limit of 8. The missing message ends in the
// system's own wording for a file that is not there.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeBadPlace,
    testing::Values(
        BadPlace{"existing_folder", {"--out", "@/taken"}, "--out @/taken: exists; --force replaces it"},
        BadPlace{"a_file", {"--out", "@/a-file", "--force"}, "--out @/a-file: exists and is not a folder"},
        BadPlace{"missing_parent",
                 {"--out", "@/missing/out"},
                 "--out @/missing/out: the folder @/missing it goes into does not exist"},
        BadPlace{"missing_message",
                 {"--out", "@/out", "--message", "@/none.txt"},
                 "@/none.txt: cannot read: No such file or directory"},
        BadPlace{"long_name",
                 {"--out", "@/out", "--name", "LONGERTHAN8"},
                 "phosphor-make: --name 'LONGERTHAN8' has 11 characters; a DOS name has 1 to 8"}),
    testing_support::case_name);

// ---- What it writes -----------------------------------------------------------

advert::Block read_advert(const std::string& path) {
    // Reads .advert, .COM and .wasm files alike. A failure is recorded with EXPECT_TRUE, because
    // gtest's ASSERT macros cannot be used in a function that returns a value; the caller then
    // goes on with whatever the block holds.
    advert::Block block;
    std::string error;
    EXPECT_TRUE(advert::read_advert_file(path, block, error)) << error;
    return block;
}

// Changes message, picture and name together in one run, then looks for the new advert in each
// output: the block file, both programs, the page, its icons, the preview and the description.
TEST(MakeTool, PutsTheNewAdvertIntoEveryOutput) {
    ScratchDirectory scratch;
    // The leading '|' is a mark of the text form and is not stored: the line then starts in the
    // first cell of its row, as the check of the scroll text below shows.
    const std::string text = message_with("phosphor bbs", "|the other board");
    write_file(scratch / "message.txt", text);
    auto picture = builtin::picture_copy();
    // Pixel (100, 20), at y * width + x. It has to be set before picture.png is written, so that
    // the tool and the expected picture share it.
    picture[20 * assets::picture_width + 100] = 9;
    // ... and one of the first letter, which the page's icons show.
    picture[25 * assets::picture_width + 20] = 10;
    write_file(scratch / "picture.png", picture_png(picture.data(), builtin::palette.data()));
    const MakeRun run = make_tool({"--message", scratch / "message.txt", "--picture", scratch / "picture.png",
                                   "--name", "other", "--out", scratch / "out"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The picture's second strip is empty: the maker's fills it, and says so.
    EXPECT_EQ(run.err,
              "phosphor-make: note: " + scratch / "picture.png" + ": " + advert::second_strip_filled + "\n");
    // Does to the test's own copy what the tool did to the picture it read. It has to come after
    // picture.png was written with the strip still empty, and before the copy is compared with the
    // block's picture.
    EXPECT_TRUE(advert::fill_empty_second_strip(picture.data()));

    // The name was given as "other"; the DOS files carry it in capitals.
    const advert::Block block = read_advert(scratch / "out/OTHER.advert");
    EXPECT_EQ(std::filesystem::file_size(scratch / "out/OTHER.advert"), assets::block_v2.block_bytes);
    EXPECT_EQ(block.tables().version, 2);
    EXPECT_EQ(std::memcmp(block.tables().window, assets::red_window.bytes, assets::window_table_bytes), 0);
    // Reading a PNG numbers the colours anew, so the block's indices are compared with the picture
    // renumbered in the same way and not with the indices drawn above.
    EXPECT_EQ(std::memcmp(block.tables().picture,
                          as_read_back(picture.data(), builtin::palette.data()).data(), picture.size()),
              0);
    // A line takes 20 bytes in the stored message, so offset 20 is the second line. "the other
    // board" has 15 characters and is padded with 4 spaces to 19; the last byte of the 20 is not
    // compared.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.tables().scroll_text) + 20, 19),
              "the other board    ");
    // The .COM holds the block packed and the web module holds it plain, yet both must give back
    // the same bytes as the .advert file.
    EXPECT_EQ(read_advert(scratch / "out/OTHER.COM").bytes, block.bytes);
    EXPECT_EQ(read_advert(scratch / "out/web/phosphor.wasm").bytes, block.bytes);
    // The programs change in their advert only.
    const Fixture fixture;
    // The web module's slot has a fixed size, so a new block must not change the file's length. No
    // such check is made for the .COM, whose packed block may differ in length.
    EXPECT_EQ(std::filesystem::file_size(scratch / "out/web/phosphor.wasm"), fixture.wasm.size());
    // The page is the board's: its words and its icons, drawn from its logo.
    std::ifstream page(scratch / "out/web/index.html");
    const std::string made_page(std::istreambuf_iterator<char>(page), {});
    EXPECT_NE(made_page.find("<title>the other board</title>"), std::string::npos) << made_page;
    // Each icon must equal one drawn from the new tables and differ from one drawn without tables,
    // which is the built-in's. Without the second check, an icon drawn from the wrong logo could
    // pass if both logos gave the same pixels.
    for (const auto& [file, size] : {std::pair{"favicon.png", 32}, std::pair{"icon-192.png", 192}}) {
        const drawing::RgbaImage icon = drawing::render_icon(size, block.tables());
        const Bytes made_icon = read_bytes(scratch / (std::string("out/web/") + file));
        EXPECT_EQ(made_icon, image::encode_rgba_png(size, size, icon.pixels.data())) << file;
        const drawing::RgbaImage builtin_icon = drawing::render_icon(size);
        EXPECT_NE(made_icon, image::encode_rgba_png(size, size, builtin_icon.pixels.data()))
            << file << " is the built-in's";
    }
    // The link preview is drawn again, from a frame of this advert.
    const Bytes preview = read_bytes(scratch / "out/web/og-image.png");
    // A PNG begins with 8 signature bytes, a 4-byte length and the type IHDR at 12 to 15; width
    // and height follow at 16 to 23. The size is asserted first so that the reads below stay
    // inside the file.
    ASSERT_GT(preview.size(), 24u);
    EXPECT_EQ(std::string(preview.begin() + 12, preview.begin() + 16), "IHDR");
    // 1200 is 4B0h, stored big-endian as 00 00 04 B0. read_u32 reads little-endian, which turns
    // these bytes into B0040000h.
    EXPECT_EQ(assets::read_u32(preview.data() + 16), 0xB0040000u) << "1200 pixels wide, big-endian";
    // A second run without inputs supplies the built-in's preview to compare with. Its folder is
    // removed again below, or the final list of entries would not match.
    ASSERT_EQ(make_tool({"--out", scratch / "builtin"}).code, 0);
    EXPECT_NE(read_bytes(scratch / "builtin/web/og-image.png"), preview)
        << "the board's name is on frame 116";
    std::filesystem::remove_all(scratch / "builtin");
    std::ifstream diz(scratch / "out/FILE_ID.DIZ", std::ios::binary);
    // The board's name comes from the message, as no --board is given, and the numbers below it
    // are the message's own lines. The file is opened as binary so that the CR LF line ends can be
    // compared.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(diz), {}),
              "An advert for the other board: a DOS program\r\nfor a 386 with VGA. Esc leaves it.\r\n\r\n"
              "0311-555-2048\r\n0311-555-2049\r\n0311-555-7311\r\n");
    std::vector<std::string> entries = scratch.entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"message.txt", "out", "picture.png"}));
}

// The whole file as it is on disk, CR included. A file that cannot be opened gives an empty
// string, so a check that some text is absent needs another one beside it that finds something.
std::string text_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(MakeTool, NamesTheBoardItIsToldAndTakesADescriptionWrittenByHand) {
    ScratchDirectory scratch;
    write_file(scratch / "kettle.diz", "KETTLE BBS - the advert\n\ncall 0311-555-1234\n");
    // '<', '>' and '&' in the board's name and description must reach the page as entities, or
    // they would be read as markup.
    ASSERT_EQ(make_tool({"--board", "Kettle <BBS>", "--description", "Tea & files", "--no-credit", "--diz",
                         scratch / "kettle.diz", "--out", scratch / "told"})
                  .code,
              0);
    const std::string page = text_of(scratch / "told/web/index.html");
    EXPECT_NE(page.find("<title>Kettle &lt;BBS&gt;</title>"), std::string::npos) << page;
    EXPECT_NE(page.find("<meta name=\"description\" content=\"Tea &amp; files\">"), std::string::npos)
        << page;
    EXPECT_EQ(page.find("made with Phosphor"), std::string::npos) << "--no-credit";
    // A description written by hand keeps its words and its empty line, but LF becomes CR LF. Its
    // capitals are accepted: the font's rules apply to the message only.
    EXPECT_EQ(text_of(scratch / "told/FILE_ID.DIZ"), "KETTLE BBS - the advert\r\n\r\ncall 0311-555-1234\r\n");

    // The board's name is FILE_ID.DIZ's too when it is made.
    ASSERT_EQ(make_tool({"--board", "Kettle BBS", "--out", scratch / "named"}).code, 0);
    // rfind with position 0 tries the start of the text only, so this asks whether the description
    // begins with these words.
    EXPECT_EQ(text_of(scratch / "named/FILE_ID.DIZ").rfind("An advert for Kettle BBS: a DOS program", 0), 0u);
    EXPECT_NE(text_of(scratch / "named/web/index.html").find("made with Phosphor"), std::string::npos);

    // A description that breaks its limits is refused with its place.
    std::string eleven;
    // One line more than the 10 allowed, so the fault is placed at the first line too many, 11,
    // column 1.
    for (int line = 1; line <= 11; ++line) eleven += "line " + std::to_string(line) + "\n";
    write_file(scratch / "long.diz", eleven);
    const MakeRun refused = make_tool({"--diz", scratch / "long.diz", "--out", scratch / "refused"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(refused.err, scratch / "long.diz" + ":11:1: a description has at most 10 lines\n");
    EXPECT_FALSE(std::filesystem::exists(scratch / "refused"));
}

TEST(MakeTool, WithoutInputsWritesTheBuiltInAdvertAsAMadeOne) {
    // A version-2 block of the built-in tables in the maker's font, which
    // the intro plays as it plays the built-in block with that font.
    ScratchDirectory scratch;
    const MakeRun run = make_tool({"--out", scratch / "out"});
    ASSERT_EQ(run.code, 0);
    // No note about the second strip here, unlike a run given a picture whose strip is empty.
    EXPECT_EQ(run.err, "");
    const advert::Block block = read_advert(scratch / "out/PHOSPHOR.advert");
    const assets::Tables made = block.tables();
    EXPECT_EQ(made.version, 2);
    // The built-in picture never passes through a PNG in this run, so its indices are compared
    // directly, without as_read_back. Only the maker's font has to be drawn into the copy first.
    auto picture = builtin::picture_copy();
    advert::draw_maker_font(picture.data());
    EXPECT_EQ(std::memcmp(made.picture, picture.data(), assets::picture_bytes), 0);
    EXPECT_EQ(std::memcmp(made.palette, builtin::tables.palette, platform::dac_bytes), 0);
    EXPECT_EQ(std::memcmp(made.scroll_text, builtin::message_field().data(), assets::message_field_bytes), 0);
    const assets::Tables builtin_in_maker_font{1, picture.data(), builtin::tables.palette,
                                               builtin::tables.window, builtin::tables.scroll_text};
    EXPECT_EQ(
        capture_testing::first_differing_frame(&made, &builtin_in_maker_font, recording::message_frames + 1),
        "the same");
    // The maker's font differs from the built-in one only where glyphs
    // were redrawn (s, b, 0) and in the second strip.
    EXPECT_NE(capture_testing::first_differing_frame(&made, &builtin::tables, recording::message_frames + 1),
              "the same");
}

// A sysop's first draft, as a new user writes it: capitals, an address too
// long for a line, a character the font lacks, a page too long, a page
// left out. Every fault is told in the one run, at its line and column.
TEST(MakeTool, ListsEveryFaultOfAFirstDraftInOneRun) {
    ScratchDirectory scratch;
    write_file(scratch / "message.txt",
               "== page 1 ==\n"
               "Welcome to Kettle\n"
               "telnet kettle.example:2323\n"
               "the sysop's den ~ 24/7\n"
               "== page 2 ==\n"
               "1\n2\n3\n4\n5\n6\n7\n"
               "== page 4 ==\n"
               "caf\u00E9 \u00ABbienvenue\u00BB\n");
    const MakeRun run = make_tool({"--message", scratch / "message.txt", "--out", scratch / "out"});
    EXPECT_EQ(run.code, 2);
    const std::string file = scratch / "message.txt";
    EXPECT_EQ(run.err, file + ":2:1: 'W' is not a character of the font (the font has no capitals)" +
                           made::font_has + "\n" + file +
                           ":2:12: 'K' is not a character of the font (the font has no capitals)\n" + file +
                           ":3:18: line too long: 26 characters, at most 17 fit in the window\n" + file +
                           ":4:17: '~' is not a character of the font\n" + file +
                           ":4:18: line too long: 22 characters, at most 17 fit in the window\n" + file +
                           ":12:1: page 2 has more than 6 lines, at most 6 fit in the window\n" + file +
                           ":13:1: expected the page header '== page 3 =='\n" + file +
                           ":14:6: '\u00AB' (U+00AB) is not a character of the font\n" + file +
                           ":14:16: '\u00BB' (U+00BB) is not a character of the font\n");
    EXPECT_FALSE(std::filesystem::exists(scratch / "out"));
}

// A board of today gives its telnet address, e-mail and FidoNet node, in
// pages of its own shape: taken as it is, and held to the built-in
// message's page roles only with --classic, every role broken told at once.
TEST(MakeTool, TakesAModernBoardsMessageAndKeepsThePageRolesOnlyWithClassic) {
    ScratchDirectory scratch;
    write_file(scratch / "message.txt",
               "== page 1 ==\n"
               "kettle bbs\n"
               "telnet\n"
               "kettle.ex:2323\n"
               "== page 2 ==\n"
               "sysop@kettle.org\n"
               "fido 1:105/42\n"
               "== page 3 ==\n"
               "the sysop's den\n");
    const MakeRun run = make_tool({"--message", scratch / "message.txt", "--out", scratch / "out"});
    ASSERT_EQ(run.code, 0) << run.err;
    const advert::Block block = read_advert(scratch / "out/PHOSPHOR.advert");
    const std::string stored(reinterpret_cast<const char*>(block.tables().scroll_text), 3 * 20 + 1);
    // The third line, at bytes 40 to 59: one space, the 14 characters of the address, four spaces
    // and ';'. The colon is stored as 80h. The literal is split because a \x escape would
    // otherwise take the digits 2323 as part of its number.
    EXPECT_EQ(stored.substr(40, 20),
              " kettle.ex\x80"
              "2323    ;");
    std::ifstream diz(scratch / "out/FILE_ID.DIZ");
    const std::string description{std::istreambuf_iterator<char>(diz), {}};
    // The three address lines follow each other in the description although they come from two
    // different pages.
    EXPECT_NE(description.find("kettle.ex:2323\r\nsysop@kettle.org\r\nfido 1:105/42\r\n"), std::string::npos)
        << description;

    // The same message goes to a second folder, so the refusal can come from --classic alone and
    // not from an output folder that already exists.
    const MakeRun classic =
        make_tool({"--message", scratch / "message.txt", "--classic", "--out", scratch / "classic"});
    EXPECT_EQ(classic.code, 2);
    EXPECT_EQ(classic.err,
              scratch / "message.txt" +
                  ": the built-in message is 4 pages of 6 lines, not 3 pages of 3, 2 and 1 lines\n");
    EXPECT_FALSE(std::filesystem::exists(scratch / "classic"));
}

// Two names tell the runs apart. After the refusal FIRST.COM must still be there; with --force it
// must be gone, as the folder is replaced whole and the new files are not merged into it.
TEST(MakeTool, ReplacesAFolderOnlyWithForce) {
    ScratchDirectory scratch;
    ASSERT_EQ(make_tool({"--out", scratch / "out", "--name", "first"}).code, 0);
    EXPECT_EQ(make_tool({"--out", scratch / "out", "--name", "second"}).code, 2);
    EXPECT_TRUE(std::filesystem::exists(scratch / "out/FIRST.COM"));
    ASSERT_EQ(make_tool({"--out", scratch / "out", "--name", "second", "--force"}).code, 0);
    EXPECT_FALSE(std::filesystem::exists(scratch / "out/FIRST.COM"));
    EXPECT_TRUE(std::filesystem::exists(scratch / "out/SECOND.COM"));
    // Whatever the tool used while replacing the folder must not stay behind next to it.
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"out"});
}

// ---- The round trip and phosphor-capture --advert ------------------------------

// The inputs phosphor-capture --assets exports, made into an advert again.
Bytes remade_advert(const ScratchDirectory& scratch, const std::vector<std::string>& capture_from) {
    // capture_from picks the advert to export: empty for the built-in one, or --advert and a file.
    // The output folder "remade" must not exist yet, since the tool refuses one without --force,
    // so each call needs a scratch folder of its own.
    std::vector<std::string> arguments = capture_from;
    arguments.insert(arguments.end(), {"--assets", scratch / "assets"});
    const capture_testing::ToolRun exported = capture_testing::run_tool(arguments);
    EXPECT_EQ(exported.code, 0) << exported.err;
    const MakeRun made = make_tool({"--message", scratch / "assets/message.txt", "--picture",
                                    scratch / "assets/picture.png", "--out", scratch / "remade"});
    EXPECT_EQ(made.code, 0) << made.err;
    return read_bytes(scratch / "remade/PHOSPHOR.advert");
}

TEST(MakeRoundTrip, OfTheBuiltInAdvertGivesABlockThatShowsTheSameFrames) {
    // The built-in block is version 1; made again it is version 2, which
    // looks the same frame for frame.
    ScratchDirectory scratch;
    const Bytes remade = remade_advert(scratch, {});
    // Asserted before the tables are read, since tables_of_block gets a bare pointer and no
    // length.
    ASSERT_EQ(remade.size(), assets::block_v2.block_bytes);
    const assets::Tables tables = assets::tables_of_block(remade.data());
    // The blocks cannot be compared byte for byte: the versions differ and the picture's indices
    // were numbered anew on the way through picture.png. What is compared is the frames as shown.
    EXPECT_EQ(capture_testing::first_differing_shown_frame(&tables, &builtin::tables,
                                                           recording::message_frames + 1),
              "the same");
}

TEST(MakeRoundTrip, OfAMadeAdvertGivesItsBlockFromEveryFileThatCarriesIt) {
    ScratchDirectory scratch;
    // The '|' sets where the line starts, so the export has to write a form that gives the same
    // position again.
    write_file(scratch / "message.txt", message_with("where the glow", "|where the glow"));
    auto picture = builtin::picture_copy();
    picture[40 * assets::picture_width + 50] = 3;
    write_file(scratch / "picture.png", picture_png(picture.data(), builtin::palette.data()));
    ASSERT_EQ(make_tool({"--message", scratch / "message.txt", "--picture", scratch / "picture.png", "--name",
                         "x", "--out", scratch / "made"})
                  .code,
              0);
    const Bytes made = read_bytes(scratch / "made/X.advert");
    // The picture was already numbered by its first trip through a PNG, so a second trip must give
    // the same bytes. The remade advert bears the default name and not X, and still has to match,
    // since the name is no part of the block.
    for (const char* file : {"made/X.advert", "made/X.COM", "made/web/phosphor.wasm"}) {
        ScratchDirectory again;
        EXPECT_EQ(remade_advert(again, {"--advert", scratch / file}), made) << file;
    }
}

TEST(MakeRoundTrip, OfAMadeAdvertOfOtherShapesGlyphsAndColoursGivesItsBlock) {
    // What only a made advert holds, and the text form and picture.png can
    // carry today: pages of 2, 1 and 5 lines, the second font strip, logo
    // colours brighter than the built-in advert's in entries 22-31 and
    // index 0, and rows that never reach the screen filled; the red tint.
    made::Advert advert = made::based_on_builtin("other", assets::red_tint);
    // Holds an empty line within a page and a line with two leading spaces, both of which the
    // exported text has to keep for the bytes to match.
    advert.message = made::message_of({{"kettle bbs", ""}, {"telnet only"}, {"a", "  b", "c", "d", "e"}});
    // Its picture numbered as picture.png gives it back, and the rows that
    // never reach the screen left out.
    png::PictureTables numbered;
    // Picture and palette are numbered together and the palette is taken from here, because
    // as_read_back returns a picture only; it is called for clearing the rows that are not shown.
    std::copy(advert.picture.begin(), advert.picture.end(), numbered.picture.begin());
    std::copy(advert.palette.begin(), advert.palette.end(), numbered.palette.begin());
    png::number_by_appearance(numbered);
    advert.picture = as_read_back(numbered.picture.data(), numbered.palette.data());
    advert.palette.assign(numbered.palette.begin(), numbered.palette.end());
    const advert::Block block = advert::block_of(advert.tables());
    ScratchDirectory scratch;
    write_file(scratch / "other.advert", block.block());
    EXPECT_EQ(remade_advert(scratch, {"--advert", scratch / "other.advert"}), block.block());
}

TEST(CaptureAdvert, RecordsTheFramesOfTheAdvertTheFileCarries) {
    ScratchDirectory scratch;
    write_file(scratch / "message.txt", message_with("phosphor bbs", "another board"));
    ASSERT_EQ(make_tool({"--message", scratch / "message.txt", "--out", scratch / "made"}).code, 0);
    // Records frames 1 to 60 as raw bytes into a file of its own and returns them. An empty list
    // of arguments records the built-in advert.
    auto dump = [&](const std::vector<std::string>& advert, const std::string& name) {
        std::vector<std::string> arguments = advert;
        arguments.insert(arguments.end(), {"--frames", "1-60", "--dump", scratch / name});
        EXPECT_EQ(capture_testing::run_tool(arguments).code, 0);
        return read_bytes(scratch / name);
    };
    const Bytes builtin = dump({}, "builtin.raw");
    const Bytes from_advert = dump({"--advert", scratch / "made/PHOSPHOR.advert"}, "advert.raw");
    EXPECT_NE(from_advert, builtin) << "the board's line is typed by frame 60";
    EXPECT_EQ(dump({"--advert", scratch / "made/PHOSPHOR.COM"}, "com.raw"), from_advert);
}

TEST(CaptureAdvert, RefusesADosProgramWhosePackedBlockIsCutShort) {
    ScratchDirectory scratch;
    ASSERT_EQ(make_tool({"--out", scratch / "made"}).code, 0);
    Bytes program = read_bytes(scratch / "made/PHOSPHOR.COM");
    // The packed block is the last thing in the .COM, so dropping 10 bytes from the end cuts into
    // the block and leaves the program before it whole.
    program.resize(program.size() - 10);
    write_file(scratch / "CUT.COM", program);
    const capture_testing::ToolRun run = capture_testing::run_tool(
        {"--advert", scratch / "CUT.COM", "--frames", "1", "--png", scratch / "png"});
    EXPECT_EQ(run.code, 2);
    // The comparison stops before the byte count, which depends on how well the block packs.
    EXPECT_NE(run.err.find(scratch / "CUT.COM" + ": damaged packed advert block: cut short at "),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(scratch / "png"));
}

// A .advert file changed after it was made.
struct BadAdvert {
    const char* name;
    // Damages a fresh copy of the built-in block in place. It is a plain function pointer, so a
    // lambda used here may not capture anything.
    void (*change)(Bytes& bytes);
    std::string expected;  // after "FILE: "
};

void PrintTo(const BadAdvert& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "expected", c.expected);
}

void set_u16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    assets::write_u16(bytes.data() + at, value);
}

// A block whose tables break a rule but whose header and CRC are whole.
void rewrite_block(Bytes& bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    // The tables are read from the block in bytes, so the new block is written to a separate
    // buffer first and copied back once it is complete. write_block supplies a matching CRC.
    std::uint8_t block[assets::advert_slot_bytes];
    const std::size_t size = assets::write_block(assets::tables_of_block(bytes.data()), block);
    bytes.assign(block, block + size);
}

class CaptureBadAdvert : public testing::TestWithParam<BadAdvert> {};

// Asks for both pictures and assets, so that a fault found only after one of them was started
// would leave a folder behind. The block file itself must be the only entry.
TEST_P(CaptureBadAdvert, IsRefusedWithOneLineAndExitCode2BeforeAnythingIsWritten) {
    ScratchDirectory scratch;
    Bytes bytes = builtin::block();
    GetParam().change(bytes);
    write_file(scratch / "bad.advert", bytes);
    const capture_testing::ToolRun run =
        capture_testing::run_tool({"--advert", scratch / "bad.advert", "--frames", "1-3", "--png",
                                   scratch / "png", "--assets", scratch / "assets"});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, "phosphor-capture: " + scratch / "bad.advert" + ": " + GetParam().expected + "\n");
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"bad.advert"});
}

// Eight capital hex digits with leading zeros, as the tool prints a CRC; the caller adds the 'h'.
// The buffer has room for them and the final zero.
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// XOR changes the byte whatever its value, and a CRC-32 detects a single flipped bit in any block.
void flip_picture_bit(Bytes& bytes) { bytes[assets::block_v1.picture_offset + 5] ^= 1; }

// Makes the same change as the bad_crc case and works out both numbers, so the expected text needs
// no fixed digits. The CRC covers the bytes before crc_offset; the one stored there is still that
// of the unchanged block.
std::string crc_fault() {
    Bytes bytes = builtin::block();
    flip_picture_bit(bytes);
    const std::size_t crc_at = assets::block_v1.crc_offset;
    return "damaged advert block: its CRC-32 is " + hex(assets::crc32(bytes.data(), crc_at)) +
           "h, the block says " + hex(assets::read_u32(bytes.data() + crc_at)) + "h";
}

// The cases also fix the order of the checks. A wrong size, an unknown version and a cut block no
// longer match their CRC either, but must be reported as what they are and not as a CRC fault.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureBadAdvert,
    testing::Values(
        BadAdvert{"no_block",
                  [](Bytes& b) {
                      b.assign({'h', 'e', 'l', 'l', 'o', '\n'});
                  },
                  "no advert block"},
        BadAdvert{"bad_crc", flip_picture_bit, crc_fault()},
        BadAdvert{"wrong_size",
                  [](Bytes& b) { assets::write_u32(b.data() + assets::advert_sizes_offset + 4, 767); },
                  "damaged advert block: the palette is said to be 767 bytes, not 768"},
        BadAdvert{"unknown_version", [](Bytes& b) { set_u16(b, assets::advert_version_offset, 3); },
                  "unknown advert version 3 (this program reads versions 1 and 2)"},
        BadAdvert{"cut_short", [](Bytes& b) { b.resize(1000); },
                  "damaged advert block: cut short at 1000 of 33288 bytes"},
        BadAdvert{"broken_rule",
                  [](Bytes& b) {
                      // Pixel (200, 30), at 30 rows plus 200 bytes into the picture. The block is
                      // rewritten with a correct CRC, as otherwise the CRC fault would be reported
                      // and the rule about the logo area not reached.
                      rewrite_block(b, assets::block_v1.picture_offset + 30 * assets::picture_width + 200, 0);
                  },
                  "pixel (200, 30): index 0 inside the logo area"}),
    testing_support::case_name);

}  // namespace
