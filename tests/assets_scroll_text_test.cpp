// The built-in message keeps the built-in advert's rules (the layout the
// typewriter walks and the roles of the four pages), and it advertises this
// board.
#include <gtest/gtest.h>

#include <string>

#include "assets/layout.hpp"
#include "assets/rules.hpp"
#include "support/builtin_advert.hpp"

namespace {

std::string line(int page, int j) {
    const auto* start = builtin::scroll_text.data() + 121 * page + 20 * j;
    return std::string(start, start + 19);
}

TEST(ScrollText, KeepsTheRulesOfTheBuiltInMessage) {
    assets::Diagnostic first;
    assets::Faults faults(&first, 1);
    assets::classic_message_faults(builtin::scroll_text.data(), builtin::scroll_text.size(), faults);
    char text[256] = {};
    assets::format_diagnostic("scroll_text", first, text, sizeof text);
    EXPECT_EQ(faults.count(), 0) << text;
}

TEST(ScrollText, NamesThisBoardOnItsFirstPage) {
    EXPECT_NE(line(0, 1).find("phosphor bbs"), std::string::npos) << "page 1, line 2: '" << line(0, 1) << "'";
}

}  // namespace
