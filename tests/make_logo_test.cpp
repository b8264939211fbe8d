// phosphor-make from a logo: every kind of logo file is taken and fitted
// within the intro's needs, in the colours the fitter chose, under the tint
// asked for; its template gives the same advert back; a font file of two
// colours gives the strips; and what it cannot use is refused by name.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "assets/rules.hpp"
#include "assets/tint.hpp"
#include "host/advert/advert_file.hpp"
#include "host/advert/maker_font.hpp"
#include "host/logo/choices.hpp"
#include "host/logo/decode.hpp"
#include "host/logo/logo.hpp"
#include "host/png/template.hpp"
#include "make_support.hpp"
#include "platform/pc.hpp"
#include "support/builtin_advert.hpp"
#include "support/capture_support.hpp"
#include "support/case_names.hpp"
#include "support/logo_cases.hpp"

namespace {

using capture_testing::read_bytes;
using capture_testing::ScratchDirectory;
using make_testing::Bytes;
using make_testing::make_tool;
using make_testing::write_file;

// Only the block's start is passed on, with no length, so the block must already be a complete
// advert. The callers keep the block in a named variable for as long as they use the tables.
assets::Tables tables_of(const Bytes& block) { return assets::tables_of_block(block.data()); }

// The command line's words for a case's options, and the options they give.
std::vector<std::string> option_words(const logo::Options& options) {
    // Words are given only for options that differ from squash on, no ordered or diffuse dither,
    // and the background Rgb{}. A case with none of these differences adds nothing to the command
    // line.
    std::vector<std::string> words;
    if (!options.squash) words.push_back("--no-squash");
    if (options.dither == logo::Dither::ordered) words.insert(words.end(), {"--dither", "ordered"});
    if (options.dither == logo::Dither::diffuse) words.insert(words.end(), {"--dither", "diffuse"});
    if (!(options.background == logo::Rgb{})) {
        // Exactly enough for '#', six hex digits and the closing NUL: the colour {0, 0, 128}
        // becomes "#000080", 7 characters and 1 byte more.
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", options.background.red,
                      options.background.green, options.background.blue);
        words.insert(words.end(), {"--background", colour});
    }
    return words;
}
// The test calls logo::fit itself, so it needs the options the tool arrives at from option_words,
// not the case's own. The options come by value, so the case is left as it was.
logo::Options as_given(logo::Options options) {
    options.key_background = !(options.background == logo::Rgb{});  // --background keys its colour too
    return options;
}

// One logo with the tint it is made under. Both names go into the test's name, so they must keep
// to letters, digits and underscores, as GoogleTest requires.
struct LogoCase {
    logo_cases::Case logo;
    const char* tint;
};
// GoogleTest finds this by the type of its argument and uses it in failure messages. It has to
// stay in the same namespace as LogoCase.
void PrintTo(const LogoCase& c, std::ostream* out) {
    testing_support::print_case(out, c.logo.name, "tint", c.tint);
}

std::vector<LogoCase> logo_cases_with_tints() {
    std::vector<LogoCase> cases;
    // Tints are dealt out in turn rather than crossed with every logo, so there is one run for
    // each logo. If there were 7 tints, logo 0 would get tint 0, logo 6 tint 6 and logo 7 tint 0
    // again.
    std::size_t k = 0;
    for (const logo_cases::Case& c : logo_cases::all())
        cases.push_back({c, logo::named_tints[k++ % logo::named_tint_count].name});
    return cases;
}

class MakeFromLogo : public testing::TestWithParam<LogoCase> {};

// The tool's advert is compared with what the library's own decoder, fitter and tint reader give
// for the same file. Then the logo goes the long way round, through a template, and has to arrive
// at the same bytes.
TEST_P(MakeFromLogo, FitsItWithinTheIntrosNeedsInItsColoursAndItsTemplateGivesItBack) {
    const LogoCase& c = GetParam();
    ScratchDirectory scratch;
    const Bytes file = c.logo.file();
    // A PNG file starts with the byte 0x89; a file that starts with anything else is named as a
    // JPEG. The case's file must not be empty, since its first byte is read here.
    const std::string logo_file = scratch / (file[0] == 0x89 ? "logo.png" : "logo.jpg");
    write_file(logo_file, file);
    // These words hold no output option yet, because they are used twice: once with --out and once
    // with --template, which the tool refuses to take together.
    std::vector<std::string> arguments{"--logo", logo_file, "--tint", c.tint};
    for (const std::string& word : option_words(c.logo.options)) arguments.push_back(word);
    std::vector<std::string> made = arguments;
    made.insert(made.end(), {"--out", scratch / "made"});
    const make_testing::MakeRun run = make_tool(made);
    ASSERT_EQ(run.code, 0) << run.err;
    const Bytes block = read_bytes(scratch / "made/PHOSPHOR.advert");
    const assets::Tables tables = tables_of(block);

    // What the intro needs, and the strips of the maker's font below the logo.
    assets::Diagnostic kept[4];
    assets::Faults faults(kept, 4);
    assets::custom_faults(tables, faults);
    // The message is put together only when the check fails, so kept[0] is not read while the
    // count is 0.
    EXPECT_EQ(faults.count(), 0) << kept[0].rule;
    // The expected strips are drawn over a copy of the built-in picture. The rest of that copy is
    // not the logo's, so only the rows of the two strips are compared, each glyph_height rows at
    // full width.
    std::array<std::uint8_t, assets::picture_bytes> in_maker_font;
    std::memcpy(in_maker_font.data(), builtin::tables.picture, in_maker_font.size());
    advert::draw_maker_font(in_maker_font.data());
    for (const int top : {assets::font_strip_row, assets::second_strip_row})
        EXPECT_EQ(std::memcmp(tables.picture + top * assets::picture_width,
                              in_maker_font.data() + top * assets::picture_width,
                              std::size_t(assets::glyph_height) * assets::picture_width),
                  0)
            << "the strip of row " << top;
    // The window's tint.
    assets::Tint tint;
    ASSERT_TRUE(logo::read_tint(c.tint, tint));
    // The whole window table is compared with one worked out afresh from the tint's name, so a
    // tint that was read but not applied shows here.
    EXPECT_EQ(std::memcmp(tables.window, assets::window_of(tint).bytes, assets::window_table_bytes), 0);

    // Every pixel of rows 0-63 the colour the fitter gave it.
    logo::Image image;
    std::string error;
    ASSERT_TRUE(logo::decode(file.data(), file.size(), image, error)) << error;
    // The same file bytes that the tool was given are fitted here, so any difference in the
    // picture comes from how the tool used the fitter's result.
    const logo::Fitted fitted = logo::fit(image, as_given(c.logo.options));
    for (int at = 0; at < logo::area_pixels; ++at) {
        // Colours are compared, not index numbers, since the advert may number its palette
        // differently from the fitter. An entry is three levels long, so index 5 reads bytes 15 to
        // 17 of its palette.
        const std::uint8_t* shown = tables.palette + 3 * tables.picture[at];
        const std::uint8_t* wanted = fitted.levels.data() + 3 * fitted.indices[std::size_t(at)];
        // This stops at the first wrong pixel, so that one shifted row does not print thousands of
        // failures. The position is split into x and y by the width: the remainder is x and the
        // quotient is y.
        ASSERT_TRUE(std::equal(shown, shown + 3, wanted))
            << "first differs at x " << at % logo::area_width << ", y " << at / logo::area_width;
    }

    // The template, made into an advert again, is the same advert.
    std::vector<std::string> templated = arguments;
    templated.insert(templated.end(), {"--template", scratch / "template"});
    ASSERT_EQ(make_tool(templated).code, 0);
    // The tint is given again beside the picture and the message, so that this run is asked for
    // the same window as the first.
    const make_testing::MakeRun again =
        make_tool({"--picture", scratch / "template/picture.png", "--message",
                   scratch / "template/message.txt", "--tint", c.tint, "--out", scratch / "again"});
    ASSERT_EQ(again.code, 0) << again.err;
    // This is stricter than the pixel check above: the whole block must match byte for byte, index
    // numbers and palette order included.
    EXPECT_EQ(read_bytes(scratch / "again/PHOSPHOR.advert"), block);
}

// Test names must be unique within the suite, and tints repeat, so it is the logo's name that has
// to differ from case to case.
INSTANTIATE_TEST_SUITE_P(Logos, MakeFromLogo, testing::ValuesIn(logo_cases_with_tints()),
                         [](const auto& info) { return info.param.logo.name + "_" + info.param.tint; });

TEST(MakeTint, RedIsTheIntrosOwnWindowAndAColourGeneralisesIt) {
    assets::Tint tint;
    ASSERT_TRUE(logo::read_tint("red", tint));
    EXPECT_EQ(
        std::memcmp(assets::window_of(tint).bytes, assets::red_window.bytes, assets::window_table_bytes), 0);
    // #FF0000 is red, and so is a made advert's tint when none is given.
    ASSERT_TRUE(logo::read_tint("#ff0000", tint));
    // The tint was read over the one from the name "red", so both spellings have to lead to the
    // same table.
    EXPECT_EQ(
        std::memcmp(assets::window_of(tint).bytes, assets::red_window.bytes, assets::window_table_bytes), 0);
    // Under red, each entry is exactly (level + 63) / 2 in red and as it was
    // in green and blue, for every level.
    for (int level = 0; level < 64; ++level) {
        // The division drops the half: level 0 gives 31, level 10 gives 36 and level 63 stays 63.
        // The second argument picks the channel, 0 for red and 1 for green.
        EXPECT_EQ(assets::tinted(std::uint8_t(level), 0, tint), (level + 63) / 2) << "level " << level;
        EXPECT_EQ(assets::tinted(std::uint8_t(level), 1, tint), level) << "level " << level;
    }
    // A colour's half-strength towards its own levels: amber-like #FFA200
    // is target (63, 40, 0), amounts (32, 20, 0).
    ASSERT_TRUE(logo::read_tint("#FFA200", tint));
    // Levels run from 0 to 63, so FF (255) becomes 63 and A2 (162) becomes 40. Half of 63 is
    // rounded up to 32, half of 40 is 20, and a channel with target 0 gets amount 0.
    EXPECT_EQ(std::vector<int>(tint.target, tint.target + 3), (std::vector<int>{63, 40, 0}));
    EXPECT_EQ(std::vector<int>(tint.amount, tint.amount + 3), (std::vector<int>{32, 20, 0}));
    // In order: nothing, an unknown name, one digit too few, one too many, and letters that are
    // not hex digits. The last has seven characters, as a good colour has, but no '#' and a space
    // among its digits.
    for (const char* wrong : {"", "pink", "#12345", "#1234567", "#GG0000", "ff00 00"})
        EXPECT_FALSE(logo::read_tint(wrong, tint)) << wrong;
}

TEST(MakeTint, LeftOutOrRedGivesTheSameAdvert) {
    ScratchDirectory scratch;
    ASSERT_EQ(make_tool({"--out", scratch / "plain"}).code, 0);
    ASSERT_EQ(make_tool({"--tint", "red", "--out", scratch / "red"}).code, 0);
    // The cyan run shows that --tint has an effect at all. Without it, a tool that ignored the
    // option would still pass the comparison of plain with red.
    ASSERT_EQ(make_tool({"--tint", "cyan", "--out", scratch / "cyan"}).code, 0);
    EXPECT_EQ(read_bytes(scratch / "plain/PHOSPHOR.advert"), read_bytes(scratch / "red/PHOSPHOR.advert"));
    EXPECT_NE(read_bytes(scratch / "plain/PHOSPHOR.advert"), read_bytes(scratch / "cyan/PHOSPHOR.advert"));
}

// ---- The font ------------------------------------------------------------------

// The built-in strips drawn in two colours, rows of a font file. The paper
// is the colour of most pixels, whichever is lighter.
logo::Image font_image(int rows, logo::Rgb letters, logo::Rgb paper) {
    // Four bytes a pixel, all set to 255 at first. The loop writes only red, green and blue, so
    // the fourth byte, alpha, stays at 255 and the image is opaque.
    logo::Image font{320, rows, std::vector<std::uint8_t>(std::size_t(320 * rows) * 4, 255)};
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < 320; ++x) {
            // Row y of the font comes from row font_strip_row + y of the built-in picture. A pixel
            // is a letter's only if it has the index glyph_ink; every other index becomes paper.
            const bool ink =
                builtin::picture[std::size_t((assets::font_strip_row + y) * 320 + x)] == assets::glyph_ink;
            const logo::Rgb c = ink ? letters : paper;
            std::uint8_t* p = font.rgba.data() + 4 * std::size_t(y * 320 + x);
            p[0] = c.red, p[1] = c.green, p[2] = c.blue;
        }
    return font;
}

// The font is a function, so its image is built when the test asks for it. The expected text is
// compared whole, so a case must list every fault that is kept, one to a line.
struct FontCase {
    const char* name;
    logo::Image (*font)();
    std::string expected;  // "accepted", or the faults
};
void PrintTo(const FontCase& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "expected", c.expected);
}

const FontCase font_cases[] = {
    {"first strip, dark letters on light paper, as a paint program's page is",
     [] {
         return font_image(6, {0, 0, 128}, {250, 240, 200});
     },
     "accepted"},
    {"both strips, white on black",
     [] {
         return font_image(14, {255, 255, 255}, {0, 0, 0});
     },
     "accepted"},
    {"transparent paper",
     [] {
         logo::Image font = font_image(6, {255, 0, 0}, {9, 9, 9});
         // Letters have red 255 and paper has red 9, so the red byte alone tells them apart. Only
         // the paper's alpha is cleared; its colour stays (9, 9, 9).
         for (std::size_t i = 0; i < font.rgba.size(); i += 4)
             if (font.rgba[i] == 9) font.rgba[i + 3] = 0;
         return font;
     },
     "accepted"},
    {"a third colour in the cell of 'c'",
     [] {
         logo::Image font = font_image(6, {255, 255, 255}, {0, 0, 0});
         // Cells are 8 pixels wide, so x is 2 * 8 + 3 = 19 on row 2. That is cell 2 counted from
         // 0, which the fault's line calls cell 3.
         std::uint8_t* p = font.rgba.data() + 4 * std::size_t(2 * 320 + 2 * 8 + 3);
         p[0] = 128, p[1] = p[2] = 0;
         return font;
     },
     "font: pixel (19, 2): cell 3 ('c'): colour (128, 0, 0) is a third; the font is drawn in two, the "
     "letters' and the paper's"},
    {"one colour",
     [] {
         // Letters and paper are the same here, so the strips' shapes leave no trace in the image.
         return font_image(6, {7, 7, 7}, {7, 7, 7});
     },
     "font: the font is all one colour, (7, 7, 7): it has no letters"},
    {"the wrong size",
     [] {
         return logo::Image{320, 8, std::vector<std::uint8_t>(320 * 8 * 4, 0)};
     },
     "font: the font must be 320 x 6 pixels (the first strip) or 320 x 14 (both, rows 0-5 and 8-13), not 320 "
     "x 8"},
};

class MakeFont : public testing::TestWithParam<FontCase> {};

TEST_P(MakeFont, GivesTheStripsOrNamesItsFault) {
    std::vector<std::uint8_t> picture(builtin::picture.begin(), builtin::picture.end());
    // The rows from the first strip to the end of the second, with the gap between them, are
    // filled with 0x55 before the font is read. Built-in strips left in place would hide a pixel
    // that read_font never wrote.
    std::vector<std::uint8_t> cleared = picture;
    for (int y = assets::font_strip_row; y < assets::second_strip_row + assets::glyph_height; ++y)
        std::fill_n(cleared.begin() + y * 320, 320, 0x55);
    assets::Diagnostic kept[4];
    assets::Faults faults(kept, 4);
    const bool read = png::read_font(GetParam().font(), cleared.data(), faults);
    // Any fault is added after "accepted" too, so a font that is taken but still leaves a fault
    // does not match the plain word.
    std::string said = read ? "accepted" : "";
    for (int i = 0; i < faults.kept(); ++i) {
        char text[256];
        assets::format_diagnostic("font", faults[i], text, sizeof text);
        if (i > 0) said += '\n';
        said += text;
    }
    ASSERT_EQ(said, GetParam().expected);
    if (!read) return;
    // With a 6-row font the check ends after the first strip; the second is not looked at.
    const int rows = GetParam().font().height == 14 ? 14 : 6;
    for (int y = 0; y < rows; ++y) {
        const int row = assets::font_strip_row + y;
        // Rows 6 and 7 lie between the strips and must still hold the filler, even when the file
        // has 14 rows. Strip rows must hold the built-in indices, whatever two colours the file
        // used.
        const bool strip = y < 6 || y >= 8;
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(int(cleared[std::size_t(row * 320 + x)]),
                      strip ? int(picture[std::size_t(row * 320 + x)]) : 0x55)
                << "first differs at x " << x << ", y " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, MakeFont, testing::ValuesIn(font_cases), testing_support::case_name);

// The strips go out as font.png and come back through --font. The plain run has no font option, so
// equal bytes mean that the way through the file changed nothing.
TEST(MakeFont, TheTemplatesFontGivesTheSameAdvertBack) {
    ScratchDirectory scratch;
    ASSERT_EQ(make_tool({"--template", scratch / "t"}).code, 0);
    ASSERT_EQ(make_tool({"--out", scratch / "plain"}).code, 0);
    const make_testing::MakeRun run =
        make_tool({"--font", scratch / "t/font.png", "--out", scratch / "font"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(read_bytes(scratch / "font/PHOSPHOR.advert"), read_bytes(scratch / "plain/PHOSPHOR.advert"));
}

// ---- What is refused -------------------------------------------------------------

struct RefusedCase {
    const char* name;
    std::vector<std::string> arguments;  // @ for the scratch folder
    std::string expected;                // the fault's line, with @
};
void PrintTo(const RefusedCase& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "expected", c.expected);
}

// Every case names an output folder, so a missing --out is never the reason for the refusal.
// Faults of the command line begin with the tool's name, and the fault of the unusable file begins
// with that file's path.
const RefusedCase refused_cases[] = {
    {"a logo and a picture",
     {"--logo", "@/logo.png", "--picture", "@/logo.png", "--out", "@/out"},
     "phosphor-make: --logo and --picture both give the logo: give one (--font changes the strips of "
     "either)"},
    {"a dither without a logo",
     {"--dither", "ordered", "--out", "@/out"},
     "phosphor-make: --dither fits a logo: give it with --logo FILE"},
    {"a dither of no kind",
     {"--logo", "@/logo.png", "--dither", "fine", "--out", "@/out"},
     "phosphor-make: --dither 'fine': none, ordered or diffuse"},
    {"a background that is no colour",
     {"--logo", "@/logo.png", "--background", "black", "--out", "@/out"},
     "phosphor-make: --background 'black': give a colour as #RRGGBB, e.g. #000000 for black"},
    {"a tint of no name",
     {"--tint", "pink", "--out", "@/out"},
     "phosphor-make: --tint 'pink': red, green, blue, amber, cyan, magenta, grey or a colour #RRGGBB"},
    {"a template and an output folder",
     {"--template", "@/t", "--out", "@/out"},
     "phosphor-make: --template writes the template instead of the program: give --out or --template"},
    {"a logo that is no picture",
     {"--logo", "@/message.txt", "--out", "@/out"},
     "@/message.txt: neither a PNG nor a JPEG file"},
};

class MakeRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(MakeRefused, WithItsLineAndNothingWritten) {
    ScratchDirectory scratch;
    // Both input files exist for every case, so that no case is refused merely because a file
    // cannot be found.
    write_file(scratch / "logo.png", logo_cases::all()[0].file());
    write_file(scratch / "message.txt", std::string("not a picture"));
    std::vector<std::string> arguments;
    // The word is taken by value because it may be changed: "@/out" becomes the scratch path
    // followed by "/out". Words without a leading @ pass as they are.
    for (std::string word : GetParam().arguments) {
        if (word[0] == '@') word = scratch.path() + word.substr(1);
        arguments.push_back(word);
    }
    const make_testing::MakeRun run = make_tool(arguments);
    EXPECT_EQ(run.code, 2);
    const std::string expected = make_testing::in_scratch(scratch.path(), GetParam().expected);
    // Only the first line of the error output is compared. If there is no line break, find gives
    // npos and substr takes the whole text.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), expected);
    EXPECT_FALSE(std::filesystem::exists(scratch / "out"));
    // Only the template case names this folder; for the others the check holds trivially.
    EXPECT_FALSE(std::filesystem::exists(scratch / "t"));
}

INSTANTIATE_TEST_SUITE_P(Options, MakeRefused, testing::ValuesIn(refused_cases), testing_support::case_name);

}  // namespace
