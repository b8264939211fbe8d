// The typewriter and the page fade on a layer of their own, with crafted
// messages and states.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "assets/layout.hpp"
#include "assets/palette.hpp"
#include "support/builtin_advert.hpp"
#include "text_window/text_window.hpp"

namespace {
using namespace text_window;

// The cursor is a byte offset into a layer with 320 bytes to a row, so this is 320 * 10 + 2.
constexpr int first_cell = 3202;  // position 0 of line 1: x 2, y 10

// cell_x is a pixel column, not a cell number: the cell of '0', number 26, is passed as 8 * 26.
std::uint8_t strip(int cell_x, int dx, int dy) {
    return builtin::picture[std::size_t(assets::font_strip_offset + assets::picture_width * dy + cell_x +
                                        dx)];
}

TEST(GlyphOffset, GivesEachFontCharacterItsCellInTheFirstStrip) {
    // A character's index in this string is its cell number, and 40 cells of 8 pixels fill one
    // 320-pixel row. '0' has index 26, so its offset is 78 * 320 + 208 = 25168.
    const std::string order = "abcdefghijklmnopqrstuvwxyz0123456789!-/.";
    for (std::size_t k = 0; k < order.size(); ++k) {
        Typewriter typewriter = initial_typewriter;
        EXPECT_EQ(glyph_offset(typewriter, std::uint8_t(order[k])), std::int16_t(78 * 320 + 8 * k))
            << "'" << order[k] << "'";
    }
}

TEST(GlyphOffset, GivesBytes80hToA7hTheCellsOfTheSecondStrip) {
    // Offsets run from 86 * 320 = 27520 for 80h to 27832 for A7h, which still fits a signed 16-bit
    // value.
    for (int k = 0; k < 40; ++k) {
        Typewriter typewriter = initial_typewriter;
        EXPECT_EQ(glyph_offset(typewriter, std::uint8_t(0x80 + k)), std::int16_t(86 * 320 + 8 * k))
            << "byte " << 0x80 + k;
    }
}

TEST(GlyphOffset, GivesNoGlyphForControlBytesSpacesCapitalsAndOtherBytes) {
    // 7Fh and A8h lie just outside the range 80h to A7h, so a bound that is off by one fails here.
    for (int byte :
         std::initializer_list<int>{';', 0xDB, '+', ' ', 'A', 'Z', 0x00, 0x7F, 0x7F, 0xA8, 0xFF, ',', ':'}) {
        // Cursor, index, countdown and typing flag of a page in progress, built anew so that no
        // lookup sees state left by an earlier byte.
        Typewriter typewriter{4000, 50, 63, 1};
        EXPECT_EQ(glyph_offset(typewriter, std::uint8_t(byte)), no_glyph) << "byte " << byte;
    }
}

struct Typing : ::testing::Test {
    std::vector<std::uint8_t> layer = std::vector<std::uint8_t>(80000, 0);
    Typewriter typewriter = initial_typewriter;
    std::vector<std::uint8_t> message;
    const std::uint8_t* picture = builtin::picture.data();

    // Tests with several cases also call this between them. It leaves the typewriter alone, so
    // they must reset that themselves, or the old index would point past the emptied message.
    void SetUp() override {
        build_text_box(layer.data());
        message.clear();
    }
    // Appends the bytes to the message and types them.
    void type(const std::string& bytes) {
        // Earlier bytes stay because text_index counts from the start of the message: a second
        // call continues where the first stopped. After an end-of-message byte the index is 0
        // again, so appended bytes would not be the next ones read.
        message.insert(message.end(), bytes.begin(), bytes.end());
        for (std::size_t i = 0; i < bytes.size(); ++i)
            type_next_byte(typewriter, layer.data(), message.data(), picture);
    }
    // The first layer byte that differs from a freshly built box, or -1.
    int first_ink() const {
        // Comparing with a second box leaves the frame and interior out of the result. The scan
        // goes row by row, so the result is the leftmost change in the topmost changed row.
        std::vector<std::uint8_t> box(80000, 0);
        build_text_box(box.data());
        for (int i = 0; i < layer_used_bytes; ++i)
            if (layer[i] != box[i]) return i;
        return -1;
    }
};

TEST_F(Typing, DrawsTheFirstByteAtXTwoYTenOverTheInterior) {
    type("a");
    // The cursor steps before the glyph is drawn, so it rests on the cell just typed, not on the
    // next free one.
    EXPECT_EQ(typewriter.text_cursor, first_cell);
    EXPECT_EQ(typewriter.text_index, 1);
    for (int dy = 0; dy < 6; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
            // Ink is ORed onto the interior colour, so pixels without ink keep interior_value.
            const std::uint8_t want = std::uint8_t(interior_value | strip(0, dx, dy));
            ASSERT_EQ(layer[first_cell + 320 * dy + dx], want)
                << "first differing x " << 2 + dx << ", y " << 10 + dy;
        }
    }
}

TEST_F(Typing, DrawsTheGlyphOfASecondStripByteFromRows86To91) {
    // A cell of the second strip inked as a frame: its first and last rows,
    // and its first and seventh columns.
    std::vector<std::uint8_t> with_strip(builtin::picture.begin(), builtin::picture.end());
    constexpr int cell = 5;
    // Only the frame is written. The cell's other pixels keep the picture's own bytes, and the
    // expectation below holds only if those add no ink.
    for (int dy = 0; dy < 6; ++dy)
        for (int dx = 0; dx < 7; ++dx)
            if (dy == 0 || dy == 5 || dx == 0 || dx == 6) with_strip[320 * (86 + dy) + 8 * cell + dx] = 0x80;
    // The fixture keeps a bare pointer, so with_strip must live until the typing is done.
    picture = with_strip.data();
    type(std::string(1, char(0x80 + cell)));
    for (int dy = 0; dy < 6; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
            // Without dx < 7 the first and last rows would also expect ink in the eighth column,
            // which the frame leaves out.
            const bool ink = dx < 7 && (dy == 0 || dy == 5 || dx == 0 || dx == 6);
            const std::uint8_t want = std::uint8_t(interior_value | (ink ? 0x80 : 0));
            ASSERT_EQ(layer[first_cell + 320 * dy + dx], want)
                << "first differing x " << 2 + dx << ", y " << 10 + dy;
        }
    }
}

TEST_F(Typing, SpacesAndBytesWithoutAGlyphTakeACellAndDrawNothing) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Byte 0 is built with a count because a string made from the literal "\0" would be empty and
    // type nothing.
    const Case cases[] = {{"space", " "},
                          {"capital", "A"},
                          {"comma", ","},
                          {"byte 0", std::string(1, '\0')},
                          {"byte FFh", "\xFF"}};
    for (const Case& c : cases) {
        SetUp();
        typewriter = initial_typewriter;
        type(c.bytes);
        EXPECT_EQ(typewriter.text_cursor, first_cell) << c.name;
        EXPECT_EQ(typewriter.text_index, 1) << c.name;
        EXPECT_EQ(first_ink(), -1) << c.name << ": drawn at x " << first_ink() % 320 << ", y "
                                   << first_ink() / 320;
    }
}

TEST_F(Typing, StartsTheLineAfterTheEndOfLineTenRowsBelow) {
    // A full line is 19 characters and the end-of-line byte. The first space lands on first_cell
    // and the 19th on first_cell + 144; the ';' adds 8 + 3040 and the c another 8, which makes
    // 3200, or ten rows.
    type(std::string(19, ' ') + ";" + "c");
    EXPECT_EQ(typewriter.text_cursor, first_cell + 3200);
    // If nothing was drawn, -1 / 320 is 0 and the row check fails as it should.
    const int ink = first_ink();
    EXPECT_TRUE(ink / 320 >= 20 && ink / 320 < 26 && ink % 320 >= 2 && ink % 320 < 10)
        << "the c belongs in the cell at x 2, y 20, not at x " << ink % 320 << ", y " << ink / 320;
    type(";");
    // The step is fixed and does not return to the left edge. After this one-character line the
    // cursor is 9450, so a next byte would go to 9458, at x 178, y 29, not to x 2, y 30.
    EXPECT_EQ(typewriter.text_cursor, first_cell + 3200 + 8 + 3040);
}

TEST_F(Typing, EndsAPageOrTheMessageWithoutDrawing) {
    struct Case {
        std::uint8_t byte;
        std::uint16_t index_after;
    };
    // Both bytes stop the typing and send the cursor back to the page start. They differ in the
    // index: after two spaces, the end of a page leaves it at 3, ready for the next page, while
    // the end of the message returns it to 0.
    for (const Case c : {Case{assets::end_of_page, 3}, Case{assets::end_of_message, 0}}) {
        SetUp();
        typewriter = initial_typewriter;
        type(std::string("  ") + char(c.byte));
        EXPECT_EQ(typewriter.text_cursor, page_start_cursor) << "byte " << int(c.byte);
        EXPECT_EQ(typewriter.typing_enabled, 0) << "byte " << int(c.byte);
        EXPECT_EQ(typewriter.text_index, c.index_after) << "byte " << int(c.byte);
        EXPECT_EQ(typewriter.fade_countdown, fade_frames);
        EXPECT_EQ(first_ink(), -1);
    }
}

TEST_F(Typing, ShowsOnlyTheFirstTwoColumnsOfAGlyphAtPositionSeventeen) {
    const char glyph = '0';  // ink in its first two columns and beyond
    const int cell_x = 8 * 26;
    // One cell short of the target, because typing steps first: the glyph lands at x 2 + 8 * 17 =
    // 138.
    typewriter.text_cursor = std::uint16_t(first_cell + 8 * 16);
    type(std::string(1, glyph));
    ASSERT_EQ(typewriter.text_cursor, first_cell + 8 * 17);

    std::vector<std::uint8_t> box(80000, 0);
    build_text_box(box.data());
    int shown_ink = 0;
    for (int y = 0; y < box_height; ++y) {
        for (int x = 0; x < box_width; ++x) {
            const int i = 320 * y + x;
            if (layer[i] == box[i]) continue;
            ASSERT_TRUE(x == 138 || x == 139) << "ink shown at x " << x << ", y " << y;
            ASSERT_EQ(layer[i], box[i] | strip(cell_x, x - 138, y - 10)) << "x " << x << ", y " << y;
            ++shown_ink;
        }
    }
    // The loop above skips unchanged bytes, so it can't notice ink that is missing. Equal counts
    // prove that each inked pixel of the two columns was drawn.
    int glyph_ink_in_first_columns = 0;
    for (int dy = 0; dy < 6; ++dy)
        for (int dx = 0; dx < 2; ++dx) glyph_ink_in_first_columns += strip(cell_x, dx, dy) != 0;
    EXPECT_EQ(shown_ink, glyph_ink_in_first_columns);
}

TEST(FadeStep, MovesEachInkComponentOneStepTowardItsTintAndNoFurther) {
    assets::Palette palette = builtin::stored_palette();
    derive_palette(palette, assets::red_tint);
    std::vector<std::uint8_t> layer(80000, 0);
    Typewriter typewriter{first_cell, 121, fade_frames, 0};
    // Stops one step short of fade_frames, because the last step resets the ink instead of
    // darkening it further.
    for (int step = 1; step < fade_frames; ++step) {
        fade_step(typewriter, palette, layer.data());
        ASSERT_EQ(typewriter.fade_countdown, fade_frames - step);
        for (int c = 0; c < 3 * range_entries; ++c) {
            const int tint = palette.rgb[3 * tinted_first + c];
            // The ink starts at 63 and loses 1 a step until it meets its tint. With a tint of 40
            // it gets there at step 23 and then stays at 40.
            const int want = std::max(tint, 63 - step);
            ASSERT_EQ(palette.rgb[3 * fading_ink_first + c], want)
                << "component " << c << " after step " << step;
        }
    }
}

TEST(FadeStep, EndsWithWhiteInkAnErasedLayerAndTypingOn) {
    assets::Palette palette = builtin::stored_palette();
    derive_palette(palette, assets::red_tint);
    std::vector<std::uint8_t> layer(80000, 0);
    build_text_box(layer.data());
    const std::vector<std::uint8_t> box = layer;
    for (int i = 0; i < inked_bytes; i += 7) layer[i] |= ink_bit;
    layer[inked_bytes] |= ink_bit;  // beyond the rows a page can reach

    // A countdown of 1 makes the next step the last. Cursor and index hold values other than the
    // starting ones, so a step that reset them would be caught.
    Typewriter typewriter{first_cell + 500, 242, 1, 0};
    fade_step(typewriter, palette, layer.data());

    EXPECT_EQ(typewriter.typing_enabled, 1);
    EXPECT_EQ(typewriter.fade_countdown, fade_frames);
    EXPECT_EQ(typewriter.text_index, 242);
    EXPECT_EQ(typewriter.text_cursor, first_cell + 500);
    for (int c = 0; c < 3 * range_entries; ++c)
        ASSERT_EQ(palette.rgb[3 * fading_ink_first + c], 63) << "component " << c;
    for (int i = 0; i < inked_bytes; ++i)
        ASSERT_EQ(layer[i], box[i]) << "first differing x " << i % 320 << ", y " << i / 320;
    // The erase must stop at inked_bytes: the mark placed there is still set.
    EXPECT_EQ(layer[inked_bytes], ink_bit);
}

}  // namespace
