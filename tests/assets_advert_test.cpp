#include <gtest/gtest.h>
#include <lz4hc.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "assets/advert.hpp"
#include "assets/crc32.hpp"
#include "assets/rules.hpp"
#include "platforms/dos/lz4.hpp"
#include "support/builtin_advert.hpp"
#include "support/case_names.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes block_of(const assets::Tables& tables) {
    std::uint8_t block[assets::advert_block_bytes];
    assets::write_block(tables, block);
    return Bytes(block, block + sizeof block);
}

std::string read_error(const Bytes& bytes) {
    assets::Tables tables{nullptr, nullptr, nullptr};
    assets::BlockError error;
    if (assets::read_block(bytes.data(), bytes.size(), "x.advert", tables, error)) return "read";
    EXPECT_EQ(tables.picture, nullptr) << "tables handed out from a refused block";
    return error.message;
}

TEST(AdvertBlock, WrittenAndReadBackGivesTheSameTablesInsideTheBlock) {
    const Bytes block = block_of(builtin::tables);
    ASSERT_EQ(block, Bytes(assets::builtin_block, assets::builtin_block + assets::advert_block_bytes));
    assets::Tables tables;
    assets::BlockError error;
    ASSERT_TRUE(assets::read_block(block.data(), block.size(), "x.advert", tables, error)) << error.message;
    EXPECT_EQ(tables.picture, block.data() + 32);
    EXPECT_EQ(tables.palette, block.data() + 32 + 32000);
    EXPECT_EQ(tables.scroll_text, block.data() + 32 + 32000 + 768);
    EXPECT_EQ(std::memcmp(tables.picture, builtin::tables.picture, 32000), 0);
    EXPECT_EQ(std::memcmp(tables.palette, builtin::tables.palette, 768), 0);
    EXPECT_EQ(std::memcmp(tables.scroll_text, builtin::tables.scroll_text, 484), 0);
}

TEST(AdvertBlock, StartsWithItsMagicVersionAndSizesAndEndsWithTheCrcOfAllBefore) {
    const Bytes block = block_of(builtin::tables);
    EXPECT_EQ(std::string(block.begin(), block.begin() + 16), std::string("PHOSPHOR ADVERT\x1A", 16));
    EXPECT_EQ(assets::read_u16(&block[16]), 1);
    EXPECT_EQ(assets::read_u16(&block[18]), 0);
    EXPECT_EQ(assets::read_u32(&block[20]), 32000u);
    EXPECT_EQ(assets::read_u32(&block[24]), 768u);
    EXPECT_EQ(assets::read_u32(&block[28]), 484u);
    EXPECT_EQ(block.size(), 33288u);
    EXPECT_EQ(assets::read_u32(&block[33284]), assets::crc32(block.data(), 33284));
}

TEST(AdvertBlock, IsFoundInsideOtherBytesPastStrayCopiesOfItsMagic) {
    const Bytes block = block_of(builtin::tables);
    Bytes file(1000, 0x55);
    // A stray magic with nothing sensible behind it, then one with a whole
    // header but a wrong CRC, then the real block.
    file.insert(file.begin() + 100, block.begin(), block.begin() + 16);
    Bytes fake = block;
    fake[40] ^= 1;
    file.insert(file.end(), fake.begin(), fake.end());
    const std::size_t at = file.size() + 7;
    file.insert(file.end(), 7, 0);
    file.insert(file.end(), block.begin(), block.end());
    file.insert(file.end(), 50, 0xAA);
    assets::Tables tables;
    assets::BlockError error;
    ASSERT_TRUE(assets::read_block(file.data(), file.size(), "x.exe", tables, error)) << error.message;
    EXPECT_EQ(tables.picture, file.data() + at + 32);
}

struct Damage {
    const char* name;
    void (*apply)(Bytes& bytes);
    const char* message;
};

void PrintTo(const Damage& c, std::ostream* out) { testing_support::print_case(out, c.name, "message", c.message); }

const Damage damages[] = {
    {"a changed picture byte", [](Bytes& b) { b[32 + 5000] ^= 0x01; },
     "x.advert: damaged advert block: its CRC-32 is 05F226ACh, the block says FC253A5Eh"},
    {"a changed CRC", [](Bytes& b) { b[33284] ^= 0xFF; },
     "x.advert: damaged advert block: its CRC-32 is FC253A5Eh, the block says FC253AA1h"},
    {"a picture size of 32001", [](Bytes& b) { assets::write_u32(&b[20], 32001); },
     "x.advert: damaged advert block: the picture is said to be 32001 bytes, not 32000"},
    {"a message size of 0", [](Bytes& b) { assets::write_u32(&b[28], 0); },
     "x.advert: damaged advert block: the message is said to be 0 bytes, not 484"},
    {"version 2", [](Bytes& b) { assets::write_u16(&b[16], 2); },
     "x.advert: unknown advert version 2 (this program reads version 1)"},
    {"a non-zero field after the version", [](Bytes& b) { assets::write_u16(&b[18], 7); },
     "x.advert: damaged advert block: the field after the version is 7, not 0"},
    {"no magic", [](Bytes& b) { b[3] = 's'; }, "x.advert: no advert block"},
    {"nothing at all", [](Bytes& b) { b.clear(); }, "x.advert: no advert block"},
    {"the magic in the middle of noise",
     [](Bytes& b) {
         Bytes noise(4000);
         for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = std::uint8_t(i * 37 + 11);
         std::copy(b.begin(), b.begin() + 16, noise.begin() + 1500);
         b = noise;
     },
     "x.advert: unknown advert version 19495 (this program reads version 1)"},
    {"a block cut short", [](Bytes& b) { b.resize(20000); },
     "x.advert: damaged advert block: cut short at 20000 of 33288 bytes"},
    {"a block cut inside its header", [](Bytes& b) { b.resize(24); },
     "x.advert: damaged advert block: cut short at 24 of 33288 bytes"},
};

class DamagedBlock : public testing::TestWithParam<Damage> {};

// A plain advert whose CRC-32s do not change with the artwork: the faults
// here are all found before the rules are asked.
Bytes plain_block() {
    static std::uint8_t picture[assets::picture_bytes], palette[platform::dac_bytes],
        message[assets::scroll_text_bytes];
    std::memset(picture, 16, sizeof picture);
    std::memset(message, ' ', sizeof message);
    return block_of({picture, palette, message});
}

TEST_P(DamagedBlock, IsRefusedWithOneLineSayingWhy) {
    Bytes bytes = plain_block();
    GetParam().apply(bytes);
    EXPECT_EQ(read_error(bytes), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedBlock, testing::ValuesIn(damages), testing_support::case_name);

TEST(AdvertBlock, FullOfStrayMagicIsRefusedWithTheFirstCandidatesFault) {
    // Later candidates are checked without putting their faults into words
    // (fuzz/: 16 MB of copies of the magic took 143 ms to refuse); the line
    // is still the first one's, then the first whole one's.
    const Bytes block = plain_block();
    // Sized first, then filled: GCC 12 reports a false -Warray-bounds inside
    // libstdc++ for inserts at the end of a 16-byte vector.
    Bytes file(18 + 1000 * 16);
    std::copy(block.begin(), block.begin() + 16, file.begin());
    file[16] = 3;  // version 3
    for (int i = 0; i < 1000; ++i) std::copy(block.begin(), block.begin() + 16, file.begin() + 18 + 16 * i);
    EXPECT_EQ(read_error(file), "x.advert: unknown advert version 3 (this program reads version 1)");
    Bytes decoy = block;
    decoy[33284] ^= 0xFF;
    Bytes decoys;
    for (int i = 0; i < 12; ++i) decoys.insert(decoys.end(), decoy.begin(), decoy.end());
    decoys.insert(decoys.end(), block.begin(), block.begin() + 16);
    EXPECT_EQ(read_error(decoys), "x.advert: damaged advert block: its CRC-32 is FC253A5Eh, the block says FC253AA1h");
}

TEST(AdvertBlock, WithABrokenRuleIsRefusedWithTheRulesOwnLine) {
    std::uint8_t picture[assets::picture_bytes];
    std::memcpy(picture, builtin::tables.picture, sizeof picture);
    picture[320 * 30 + 100] = 0;  // index 0 inside the logo area
    Bytes bytes = block_of({picture, builtin::tables.palette, builtin::tables.scroll_text});
    assets::Diagnostic diagnostic;
    ASSERT_FALSE(assets::check_picture(bytes.data() + 32, diagnostic));
    char expected[256];
    assets::format_diagnostic("x.advert", diagnostic, expected, sizeof expected);
    EXPECT_EQ(read_error(bytes), expected);
}

// ---- The packed form of the DOS programs ----------------------------------

Bytes lz4(const Bytes& bytes) {
    Bytes packed(assets::packed_max_bytes);
    const int size =
        LZ4_compress_HC(reinterpret_cast<const char*>(bytes.data()), reinterpret_cast<char*>(packed.data()),
                        int(bytes.size()), int(packed.size()), LZ4HC_CLEVEL_MAX);
    packed.resize(std::size_t(size));
    return packed;
}

TEST(PackedAdvert, UnpacksInPlaceFromTheEndOfItsRoomIntoTheBlock) {
    // The built-in block, and one of noise that LZ4 cannot shrink.
    Bytes noise(assets::advert_block_bytes);
    std::uint32_t state = 1;
    for (auto& byte : noise) byte = std::uint8_t((state = state * 1103515245u + 12345u) >> 24);
    for (const Bytes& block : {block_of(builtin::tables), noise}) {
        const Bytes packed = lz4(block);
        ASSERT_LE(packed.size(), assets::packed_max_bytes);
        Bytes room(assets::packed_room_bytes, 0xEE);
        std::copy(packed.begin(), packed.end(), room.end() - std::ptrdiff_t(packed.size()));
        ASSERT_TRUE(dos::unpack_lz4(&room[room.size() - packed.size()], packed.size(), room.data(),
                                              block.size()));
        EXPECT_TRUE(std::equal(block.begin(), block.end(), room.begin()));
    }
}

TEST(PackedAdvert, DamagedPackedBytesFailWithoutWritingPastTheOutput) {
    const Bytes packed = lz4(block_of(builtin::tables));
    const struct {
        const char* name;
        std::size_t keep;
    } cuts[] = {{"cut after its first token", 1},
                {"cut in half", packed.size() / 2},
                {"one byte short", packed.size() - 1}};
    for (const auto& cut : cuts) {
        Bytes out(assets::advert_block_bytes + 16, 0xEE);
        EXPECT_FALSE(
            dos::unpack_lz4(packed.data(), cut.keep, out.data(), assets::advert_block_bytes))
            << cut.name;
        EXPECT_TRUE(std::all_of(out.end() - 16, out.end(), [](std::uint8_t b) { return b == 0xEE; }))
            << cut.name;
    }
    Bytes out(100);
    EXPECT_FALSE(dos::unpack_lz4(packed.data(), packed.size(), out.data(), out.size()))
        << "output too small";
}

}  // namespace
