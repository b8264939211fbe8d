// Facts of the PC that every platform and tool derives from.
#include "platform/pc.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using platform::pc::dac_to_8bit;

TEST(PcDac, LevelsSpreadOverTheWholeEightBitRangeSoThatSixtyThreeIsFullWhite) {
    struct Case {
        std::uint8_t level;
        std::uint8_t eight_bits;
    };
    // 11-15 and 48-52 are where a spread of the bits (v << 2 | v >> 4) would
    // be one off; the logo uses 11, 12 and 14.
    const Case cases[] = {{0, 0},    {1, 4},    {11, 45},  {12, 49},  {14, 57}, {15, 61},
                          {31, 125}, {32, 130}, {48, 194}, {52, 210}, {63, 255}};
    for (const Case& c : cases) EXPECT_EQ(dac_to_8bit(c.level), c.eight_bits) << "level " << int(c.level);
    for (int level = 1; level < 64; ++level)
        EXPECT_GT(dac_to_8bit(std::uint8_t(level)), dac_to_8bit(std::uint8_t(level - 1)))
            << "level " << level;
}

TEST(PcDac, KeepsOnlyTheSixBitsTheDacHolds) {
    EXPECT_EQ(dac_to_8bit(0x40), dac_to_8bit(0));
    EXPECT_EQ(dac_to_8bit(0xFF), 255);
}

}  // namespace
