// The host-independent key table: HID usages to the bytes of scan code set 1.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/keyboard/scan_codes.hpp"

namespace {

using platform::keyboard::press_bytes;
using platform::keyboard::release_bytes;
using platform::keyboard::ScanBytes;
using platform::keyboard::set_one_key;
using platform::keyboard::usage_count;

// Widening the bytes to int lets them compare with the cases' lists and makes a failure print
// numbers, not characters. A length of 0 makes both pointers equal and so gives an empty vector.
std::vector<int> bytes_of(const ScanBytes& bytes) { return {bytes.bytes, bytes.bytes + bytes.length}; }

// The usages a PC keyboard's main block, cursor block and keypad produce.
std::vector<int> pc_keyboard_usages() {
    std::vector<int> usages;
    // Both ends count: 0x04 to 0x65 is 98 usages, and the eight modifiers below make 106. The
    // usages between the two ranges are left out, so nothing here demands a code for them.
    for (int usage = 0x04; usage <= 0x65; ++usage) usages.push_back(usage);  // letters to Menu
    for (int usage = 0xE0; usage <= 0xE7; ++usage) usages.push_back(usage);  // modifiers
    return usages;
}

TEST(KeyboardScanCodes, EveryKeyOfAPcKeyboardHasACode) {
    for (int usage : pc_keyboard_usages())
        EXPECT_NE(set_one_key(std::uint32_t(usage)).code, 0) << "usage 0x" << std::hex << usage;
}

TEST(KeyboardScanCodes, EveryCodeOverTheWholeRangeLeavesBitSevenForTheRelease) {
    for (std::uint32_t usage = 0; usage < usage_count; ++usage) {
        // A release is the press code with bit 7 set, as 0x1E gives 0x9E. A code that already had
        // the bit would make press and release look the same.
        const auto key = set_one_key(usage);
        EXPECT_LT(key.code, 0x80) << "usage 0x" << std::hex << usage;
        if (key.code == 0) {
            EXPECT_FALSE(key.extended) << "usage 0x" << std::hex << usage;
        }
    }
}

TEST(KeyboardScanCodes, NoTwoKeysSendTheSameBytesButTheTwoNamesOfTheKeyBesideEnter) {
    // Keyed by the whole sequence, prefix included, so left Ctrl (1D) and right Ctrl (E0 1D) count
    // as different keys.
    std::map<std::vector<int>, std::uint32_t> owner;
    for (std::uint32_t usage = 0; usage < usage_count; ++usage) {
        const std::vector<int> press = bytes_of(press_bytes(usage));
        // Usages without a key all give the empty sequence and would otherwise collide with each
        // other.
        if (press.empty()) continue;
        // On a clash emplace keeps the earlier entry. Usages are visited in rising order, so the
        // owner is the lower of the two and the exception needs testing one way round only.
        const auto [it, fresh] = owner.emplace(press, usage);
        // US boards call it backslash (0x31), ISO boards hash (0x32): one key.
        if (!fresh) {
            EXPECT_TRUE(it->second == 0x31 && usage == 0x32)
                << "usages 0x" << std::hex << it->second << " and 0x" << usage;
        }
    }
}

TEST(KeyboardScanCodes, RowsOfTheMainBlockCountUpFromLeftToRight) {
    // Set 1 numbers the keys of each row in order across the board.
    const std::vector<std::pair<std::string, int>> rows = {
        {"1234567890", 0x02}, {"QWERTYUIOP", 0x10}, {"ASDFGHJKL", 0x1E}, {"ZXCVBNM", 0x2C}};
    for (const auto& [keys, first] : rows) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const char c = keys[i];
            // Digits sort below 'A' in ASCII. HID places 0 after 9, hence its own case: '0' is
            // usage 0x27 and, tenth in its row, must have code 0x02 + 9 = 0x0B.
            const std::uint32_t usage = c >= 'A' ? std::uint32_t(0x04 + (c - 'A'))
                                                 : std::uint32_t(c == '0' ? 0x27 : 0x1E + (c - '1'));
            EXPECT_EQ(set_one_key(usage).code, first + int(i)) << "key " << c;
            EXPECT_FALSE(set_one_key(usage).extended) << "key " << c;
        }
    }
    // Stops at F10 (0x44), because F11 and F12 do not continue the run: their codes are 0x57 and
    // 0x58.
    for (int f = 0; f < 10; ++f)
        EXPECT_EQ(set_one_key(std::uint32_t(0x3A + f)).code, 0x3B + f) << "F" << f + 1;
}

TEST(KeyboardScanCodes, CursorKeysAreTheKeypadsCodesBehindE0) {
    // Each pair is the cursor block's usage, then the keypad's. Up (0x52) and keypad 8 (0x60)
    // share code 0x48, and only the E0 prefix tells them apart.
    const std::vector<std::pair<int, int>> twins = {
        {0x49, 0x62}, {0x4A, 0x5F}, {0x4B, 0x61}, {0x4C, 0x63}, {0x4D, 0x59},
        {0x4E, 0x5B}, {0x4F, 0x5E}, {0x50, 0x5C}, {0x51, 0x5A}, {0x52, 0x60},
    };
    for (const auto& [cursor, keypad] : twins) {
        EXPECT_TRUE(set_one_key(std::uint32_t(cursor)).extended) << "usage 0x" << std::hex << cursor;
        EXPECT_FALSE(set_one_key(std::uint32_t(keypad)).extended) << "usage 0x" << std::hex << keypad;
        EXPECT_EQ(set_one_key(std::uint32_t(cursor)).code, set_one_key(std::uint32_t(keypad)).code)
            << "usage 0x" << std::hex << cursor;
    }
}

TEST(KeyboardScanCodes, KeyEventsPutTheseBytesOnTheWire) {
    struct Case {
        const char* key;
        std::uint32_t usage;
        std::vector<int> press;
        // Empty where letting go sends nothing: Pause puts its break bytes 9D and C5 into the
        // press itself. Print Screen releases its two halves in reverse order.
        std::vector<int> release;
    };
    const std::vector<Case> cases = {
        {"Esc", 0x29, {platform::pc::esc_make_code}, {platform::pc::esc_break_code}},
        {"A", 0x04, {0x1E}, {0x9E}},
        {"Space", 0x2C, {0x39}, {0xB9}},
        {"Enter", 0x28, {platform::pc::enter_make_code}, {platform::pc::enter_break_code}},
        {"keypad Enter", 0x58, {0xE0, platform::pc::enter_make_code}, {0xE0, platform::pc::enter_break_code}},
        {"keypad /", 0x54, {0xE0, 0x35}, {0xE0, 0xB5}},
        {"slash", 0x38, {0x35}, {0xB5}},
        {"Up", 0x52, {0xE0, 0x48}, {0xE0, 0xC8}},
        {"left Ctrl", 0xE0, {0x1D}, {0x9D}},
        {"right Ctrl", 0xE4, {0xE0, 0x1D}, {0xE0, 0x9D}},
        {"left Alt", 0xE2, {0x38}, {0xB8}},
        {"right Alt", 0xE6, {0xE0, 0x38}, {0xE0, 0xB8}},
        {"F11", 0x44, {0x57}, {0xD7}},
        {"F12", 0x45, {0x58}, {0xD8}},
        {"102nd key", 0x64, {0x56}, {0xD6}},
        {"Print Screen", 0x46, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
        {"Pause", 0x48, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
        {"no key (usage 0)", 0x00, {}, {}},
        {"F13, not on a PC board", 0x68, {}, {}},
        {"beyond the keyboard page", 0x1FF, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bytes_of(press_bytes(c.usage)), c.press) << c.key << " pressed";
        EXPECT_EQ(bytes_of(release_bytes(c.usage)), c.release) << c.key << " released";
    }
}

// The table is built at compile time, so a host can look keys up without
// anything being set up first.
static_assert(set_one_key(0x29).code == platform::pc::esc_make_code);
// The length counts the prefix: Up is E0 48, two bytes.
static_assert(press_bytes(0x52).length == 2);

}  // namespace
