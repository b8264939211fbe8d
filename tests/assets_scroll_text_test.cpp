// The built-in message keeps the rules of every message (the layout the
// typewriter walks and the roles of the four pages), and it advertises this
// board.
#include <gtest/gtest.h>

#include <string>

#include "assets/rules.hpp"
#include "assets/layout.hpp"
#include "support/builtin_advert.hpp"

namespace {

std::string line(int page, int j) {
    const auto* start = builtin::scroll_text.data() + 121 * page + 20 * j;
    return std::string(start, start + 19);
}

TEST(ScrollText, KeepsTheRulesOfEveryMessage) {
    assets::Diagnostic diagnostic;
    char text[256] = {};
    const bool kept = assets::check_scroll_text(builtin::scroll_text.data(), diagnostic);
    assets::format_diagnostic("scroll_text", diagnostic, text, sizeof text);
    EXPECT_TRUE(kept) << text;
}

TEST(ScrollText, NamesThisBoardOnItsFirstPage) {
    EXPECT_NE(line(0, 1).find("phosphor bbs"), std::string::npos) << "page 1, line 2: '" << line(0, 1) << "'";
}

}  // namespace
