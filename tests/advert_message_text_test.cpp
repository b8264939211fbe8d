// The message in its text form, as phosphor-capture --assets exports it for
// the advert maker: read back by parse_message to the very same bytes,
// whatever the placement of each line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "assets/rules.hpp"
#include "host/advert/message_text.hpp"
#include "support/builtin_advert.hpp"
#include "support/case_names.hpp"
#include "support/made_advert.hpp"

namespace {

using Message = std::array<std::uint8_t, assets::message_field_bytes>;

// Returns "accepted" or the first fault as one printed line, so that a failed comparison shows the
// reason. `bytes` is written only when the text is accepted.
std::string read_back(const std::string& text, Message& bytes) {
    assets::Diagnostic diagnostic;
    assets::Faults faults(&diagnostic, 1);
    std::uint8_t out[assets::message_field_bytes];
    if (!assets::parse_message(text.data(), text.size(), out, faults)) {
        char line[256];
        assets::format_diagnostic("message.txt", diagnostic, line, sizeof line);
        return line;
    }
    std::memcpy(bytes.data(), out, sizeof out);
    return "accepted";
}

// The built-in message with line `line` (0-23) of it set to `text` from
// position `at`.
Message with_line(int line, int at, const char* text) {
    Message message = builtin::message_field();
    std::uint8_t* bytes = message.data() + (line / 6) * 121 + (line % 6) * 20;
    std::memset(bytes, ' ', 19);
    // Nothing limits the copy here: `at` and the length of the text must together stay within the
    // line's 19 positions.
    std::memcpy(bytes + at, text, std::strlen(text));
    return message;
}

// One line's place in the message, and the text expected for it. `at` counts positions from 0.
struct Placement {
    const char* what;
    int line, at;
    const char* text;
    const char* written;  // the line as the text form has it
};

// GoogleTest finds this by its name and parameter types, and uses it to show the case when a test
// fails.
void PrintTo(const Placement& c, std::ostream* out) {
    testing_support::print_case(out, c.what, "line", c.line, "at", c.at, "text", c.text, "written",
                                c.written);
}

class MessageText : public testing::TestWithParam<Placement> {};

TEST_P(MessageText, ReadsBackToTheSameBytes) {
    const Placement& p = GetParam();
    const Message message = with_line(p.line, p.at, p.text);
    assets::Diagnostic diagnostic;
    assets::Faults faults(&diagnostic, 1);
    // Makes sure first that the placed line keeps the message's rules, so that a failure further
    // on points to the text form and not to the test's own data.
    assets::custom_message_faults(message.data(), message.size(), builtin::picture.data(), faults);
    ASSERT_EQ(faults.count(), 0) << diagnostic.rule;
    const std::string text = advert::message_text(message.data(), message.size());
    // The line ends on both sides make this match a whole line, so a missing or extra leading
    // space fails.
    EXPECT_NE(text.find(std::string("\n") + p.written + "\n"), std::string::npos) << text;
    Message back{};
    ASSERT_EQ(read_back(text, back), "accepted") << text;
    EXPECT_EQ(back, message);
}

// The window is 17 wide and centring rounds down: "glow" has 13 spare positions, so 6 is centred
// and needs no spaces. At 7 its spaces are written out. At 0 there are none to write, so the bar
// tells it from a centred line. Sixteen letters centre at 0 anyway and need no bar.
INSTANTIATE_TEST_SUITE_P(
    Lines, MessageText,
    testing::Values(Placement{"centred", 6, 1, "where the glow", "where the glow"},
                    Placement{"centred_with_odd_spare_space", 6, 6, "glow", "glow"},
                    Placement{"off_centre_by_one", 6, 7, "glow", "       glow"},
                    Placement{"at_position_0", 6, 0, "glow", "|glow"},
                    Placement{"at_position_0_with_inner_spaces", 13, 0, "around  the", "|around  the"},
                    Placement{"sixteen_at_position_0", 6, 0, "sixteen letters!", "sixteen letters!"},
                    Placement{"sixteen_at_position_1", 6, 1, "sixteen letters!", " sixteen letters!"},
                    Placement{"filling_the_window", 6, 0, "seventeen letters", "seventeen letters"},
                    Placement{"far_right", 6, 14, "abc", "              abc"}),
    [](const testing::TestParamInfo<Placement>& info) {
        // Test names may hold only letters, digits and underscores.
        return testing_support::identifier(info.param.what);
    });

TEST(MessageText, OfTheBuiltInMessageHoldsTheLinesOfItsSource) {
    const std::string text = advert::message_text(builtin::scroll_text.data(), builtin::scroll_text.size());
    Message back{};
    ASSERT_EQ(read_back(text, back), "accepted");
    // Compares every byte of the message, not only its lines.
    EXPECT_EQ(back, builtin::message_field());
    EXPECT_NE(text.find("== page 1 ==\nyou got this from\nphosphor bbs\n\n0311-555-2048\n"),
              std::string::npos)
        << text;
    // Its header explains the bar to whoever edits the file.
    EXPECT_NE(text.find("# starts with \"|\" is placed exactly as written after the \"|\""),
              std::string::npos);
}

TEST(MessageText, ABarLineIsCheckedFromTheColumnAfterTheBar) {
    const std::string exported =
        advert::message_text(builtin::scroll_text.data(), builtin::scroll_text.size());
    const std::size_t from = exported.find("you got this from");
    // Counts the line ends before the first message line, so the expected number stays right if
    // the header grows or shrinks.
    const std::string line =
        std::to_string(1 + std::count(exported.begin(), exported.begin() + long(from), '\n'));
    // Changes only that first line, in a fresh copy each time, and returns what the parser says.
    auto with_first_line = [&](const std::string& first) {
        std::string text = exported;
        text.replace(from, std::strlen("you got this from"), first);
        Message back{};
        return read_back(text, back);
    };
    // The bar is column 1, so the G, the fifth character after it, is in column 6.
    EXPECT_EQ(with_first_line("|you Got this"),
              "message.txt:" + line + ":6: 'G' is not a character of the font (the font has no capitals)" +
                  made::font_has);
    // The 17 letters and spaces fill columns 2 to 18. Position 17 is therefore column 19, and the
    // fault points there although the x stands one further on.
    EXPECT_EQ(with_first_line("|you got this from x"),
              "message.txt:" + line + ":19: positions 17-18 must be blank, the window does not show them");
    // The bar is not counted as a position: 17 characters, a space and two more make 20, and the
    // twentieth is in column 21.
    EXPECT_EQ(with_first_line("|you got this from xx"),
              "message.txt:" + line + ":21: line too long: 20 positions, a line has 19");
}

}  // namespace
