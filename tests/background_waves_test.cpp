#include <gtest/gtest.h>

#include <vector>

#include "background/waves.hpp"
#include "support/background_reference.hpp"
#include "support/background_testing.hpp"

namespace {

using background::WaveState;
using background_testing::WorkBuffer;
namespace reference = background_reference;

constexpr std::size_t wave_rows_bytes = 75 * 320;
// The row wave may read rows 0-74 of the mosaic and the first 31 pixels of row 75.
constexpr std::size_t row_wave_readable = wave_rows_bytes + 31;

// The wave state as the frame loop leaves it before frame n: both phases
// start at 0 and move on once per frame.
WaveState state_before_frame(int n) {
    WaveState waves = background::initial_waves;
    WorkBuffer from(background_testing::row_wave_bytes, 0);
    WorkBuffer to(background_testing::column_wave_bytes, 0);
    for (int frame = 1; frame < n; ++frame) {
        background::apply_row_wave(waves, from.data(), to.data());
        background::apply_column_wave(waves, from.data(), to.data());
    }
    return waves;
}

const int wave_frames[] = {1, 2, 3, 90, 178, 179, 180, 181, 250, 359, 360, 361};

// ---- Row wave ----------------------------------------------------------------

class RowWave : public ::testing::TestWithParam<int> {};

TEST_P(RowWave, MatchesTheShiftRuleAndMovesOnlyItsPhase) {
    const int n = GetParam();
    WaveState waves = state_before_frame(n);
    const std::uint16_t column_phase = waves.column_wave_phase;
    WorkBuffer mosaic(background_testing::mosaic_bytes, 1);
    mosaic.forbid(row_wave_readable, mosaic.size());
    WorkBuffer row_wave(background_testing::row_wave_bytes, 2);
    std::vector<std::uint8_t> expected = row_wave.copy();

    background::apply_row_wave(waves, mosaic.data(), row_wave.data());

    mosaic.allow_reads();
    reference::row_wave(n, mosaic.data(), expected.data());
    EXPECT_TRUE(background_testing::same_pixels(expected.data(), row_wave.data(), 0, row_wave.size()));
    EXPECT_EQ(waves.row_wave_phase, n % 180);
    EXPECT_EQ(waves.column_wave_phase, column_phase);
}

INSTANTIATE_TEST_SUITE_P(Frames, RowWave, ::testing::ValuesIn(wave_frames));

TEST(RowWave, ShiftsRowsBySineEntryOverEight) {
    struct Case {
        int entry;
        int shift;
    };
    std::vector<Case> cases{{0, 0}, {1, 0}, {179, 0}, {76, 30}, {104, 30}};
    for (int entry = 77; entry <= 103; ++entry) cases.push_back({entry, 31});

    for (const Case& c : cases) {
        // Row 0 reads the entry at the phase, which moves on before use.
        WaveState waves{std::uint16_t((c.entry + 179) % 180), 0};
        WorkBuffer mosaic(background_testing::mosaic_bytes, 1);
        WorkBuffer row_wave(background_testing::row_wave_bytes, 2);
        background::apply_row_wave(waves, mosaic.data(), row_wave.data());
        // A shifted row is the 320 bytes from the shift on, running into row 1.
        EXPECT_TRUE(background_testing::same_pixels(mosaic.data() + c.shift, row_wave.data(), 0, 320))
            << "entry " << c.entry << ", shift " << c.shift;
    }
}

TEST(RowWave, WrapsItsPhaseAfter179) {
    WaveState waves = state_before_frame(179);
    EXPECT_EQ(waves.row_wave_phase, 178);
    WorkBuffer from(background_testing::mosaic_bytes, 1);
    WorkBuffer to(background_testing::row_wave_bytes, 2);
    background::apply_row_wave(waves, from.data(), to.data());
    EXPECT_EQ(waves.row_wave_phase, 179);
    background::apply_row_wave(waves, from.data(), to.data());
    EXPECT_EQ(waves.row_wave_phase, 0);
}

// ---- Column wave -------------------------------------------------------------

class ColumnWave : public ::testing::TestWithParam<int> {};

TEST_P(ColumnWave, MatchesTheShiftRuleReadingOnlyRows0To74) {
    const int n = GetParam();
    WaveState waves = state_before_frame(n);
    const std::uint16_t row_phase = waves.row_wave_phase;
    WorkBuffer row_wave(background_testing::row_wave_bytes, 1);
    row_wave.forbid(wave_rows_bytes, row_wave.size());
    WorkBuffer column_wave(background_testing::column_wave_bytes, 2);
    std::vector<std::uint8_t> expected = column_wave.copy();

    background::apply_column_wave(waves, row_wave.data(), column_wave.data());

    row_wave.allow_reads();
    reference::column_wave(n, row_wave.data(), expected.data());
    // Pixels whose source row lies outside 0-74 may hold anything; every
    // byte from row 75 on must be left alone.
    EXPECT_TRUE(background_testing::same_pixels(
        expected.data(), column_wave.data(), 0, column_wave.size(),
        [n](int x, int y) { return y >= 75 || reference::column_source_exists(n, x, y); }));
    EXPECT_EQ(waves.column_wave_phase, 2 * n % 360);
    EXPECT_EQ(waves.row_wave_phase, row_phase);
}

INSTANTIATE_TEST_SUITE_P(Frames, ColumnWave, ::testing::ValuesIn(wave_frames));

TEST(ColumnWave, ShiftsColumnsBySineEntryOver64RoundingDown) {
    struct Band {
        int first_entry;
        int last_entry;
        int shift;
    };
    const Band bands[] = {
        {0, 14, 0},     {15, 30, 1},    {31, 48, 2},    {49, 131, 3},   {132, 149, 2},
        {150, 165, 1},  {166, 180, 0},  {181, 194, -1}, {195, 210, -2}, {211, 228, -3},
        {229, 311, -4}, {312, 329, -3}, {330, 345, -2}, {346, 359, -1},
    };
    WorkBuffer row_wave(background_testing::row_wave_bytes, 1);
    for (const Band& band : bands) {
        for (int entry = band.first_entry; entry <= band.last_entry; ++entry) {
            // Column x reads entry phase + x + 1 with an even phase: pick the
            // phase that puts the entry in column 100 or 101.
            int phase = (entry - 101 + 360) % 360;
            if (phase % 2) --phase;
            const int x = (entry - 1 - phase + 360) % 360;
            WaveState waves{0, std::uint16_t((phase + 358) % 360)};
            WorkBuffer column_wave(background_testing::column_wave_bytes, 2);
            background::apply_column_wave(waves, row_wave.data(), column_wave.data());
            for (int y = 0; y < 75; ++y) {
                const int source_row = y + band.shift;
                if (source_row < 0 || source_row >= 75) continue;
                ASSERT_EQ(column_wave.at(x, y), row_wave.at(x, source_row))
                    << "entry " << entry << " should shift by " << band.shift << "; column " << x << ", row "
                    << y;
            }
        }
    }
}

// The column wave finds its runs eight columns at a time and meets at most
// three in sixteen columns, which holds while every stretch of equal shift
// around the table is 14 entries or more.
TEST(ColumnWave, KeepsEachShiftForFourteenEntriesOrMore) {
    const auto shift = [](int entry) { return assets::sine_table[std::size_t(entry % 360)] >> 6; };
    int first = 0;
    while (shift(first) == shift(359)) ++first;  // the start of a stretch
    for (int entry = first, length = 1; entry < first + 360; ++entry, ++length)
        if (shift(entry + 1) != shift(entry)) {
            EXPECT_GE(length, 14) << "the stretch ending at entry " << entry % 360;
            length = 0;
        }
}

TEST(ColumnWave, WrapsItsPhaseAfter358) {
    WaveState waves = state_before_frame(180);
    EXPECT_EQ(waves.column_wave_phase, 358);
    WorkBuffer from(background_testing::row_wave_bytes, 1);
    WorkBuffer to(background_testing::column_wave_bytes, 2);
    background::apply_column_wave(waves, from.data(), to.data());
    EXPECT_EQ(waves.column_wave_phase, 0);
}

}  // namespace
