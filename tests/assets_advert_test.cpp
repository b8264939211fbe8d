/*
 * Writes adverts into blocks, reads them back and compares the resulting tables, layout bytes or
 * refusal text with fixed expectations. Most tests start from block_of, change bytes or tables,
 * and pass the result to assets::read_block, either directly or through read_error, which turns
 * the outcome into one string. The refusal texts also pin the order of the reader's checks: header
 * fields come before the CRC, and the CRC before the artwork rules. The last tests take the same
 * blocks through LZ4 and dos::unpack_lz4, with the packed bytes and the output sharing one buffer.
 */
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
#include "host/advert/pack_block.hpp"
#include "platforms/dos/lz4.hpp"
#include "support/builtin_advert.hpp"
#include "support/case_names.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies just the bytes write_block reports out of a slot of fixed size, so the result owns its
// data and the tables passed in may go away afterwards.
Bytes block_of(const assets::Tables& tables) {
    std::uint8_t slot[assets::advert_slot_bytes];
    const std::size_t size = assets::write_block(tables, slot);
    return Bytes(slot, slot + size);
}

// Gives "read" for an accepted block and the error text otherwise, so one string comparison covers
// both outcomes. The tables start out null because the check after a refusal must be able to tell
// that nothing was filled in. That check is an EXPECT since gtest's ASSERT macros cannot be used
// in a function that returns a value.
std::string read_error(const Bytes& bytes) {
    assets::Tables tables{0, nullptr, nullptr, nullptr, nullptr};
    assets::BlockError error;
    if (assets::read_block(bytes.data(), bytes.size(), "x.advert", tables, error)) return "read";
    EXPECT_EQ(tables.picture, nullptr) << "tables handed out from a refused block";
    return error.message;
}

// A made advert: the built-in tables in a version-2 block with a green tint.
struct MadeAdvert {
    std::array<std::uint8_t, assets::message_field_bytes> message = builtin::message_field();
    assets::WindowTable window = assets::window_of({{0, 63, 0}, {0, 32, 0}});
    // The message pointer leads into this object's own array, so a MadeAdvert must outlive the
    // tables taken from it, at least until block_of has copied them.
    assets::Tables tables() const {
        return {2, builtin::tables.picture, builtin::tables.palette, window.bytes, message.data()};
    }
};

TEST(AdvertBlock, OfEitherVersionWrittenAndReadBackGivesTheSameTablesInsideTheBlock) {
    const MadeAdvert made;
    const struct {
        const char* what;
        assets::Tables tables;
        // Offsets count from the start of the block. A window_offset of 0 marks a version that
        // stores no window table.
        std::size_t window_offset, message_offset, message_bytes;
    } cases[] = {
        {"version 1", builtin::tables, 0, 32 + 32000 + 768, 484},
        {"version 2", made.tables(), 48 + 32000 + 768, 48 + 32000 + 768 + 16, 1936},
    };
    for (const auto& c : cases) {
        const Bytes block = block_of(c.tables);
        assets::Tables tables;
        assets::BlockError error;
        ASSERT_TRUE(assets::read_block(block.data(), block.size(), "x.advert", tables, error))
            << error.message;
        const std::size_t header = c.tables.version == 1 ? 32 : 48;
        EXPECT_EQ(tables.version, c.tables.version) << c.what;
        // These compare addresses, not contents: the reader hands out pointers into the caller's
        // buffer, so the buffer has to stay alive and unmoved while the tables are in use.
        EXPECT_EQ(tables.picture, block.data() + header) << c.what;
        EXPECT_EQ(tables.palette, block.data() + header + 32000) << c.what;
        EXPECT_EQ(tables.scroll_text, block.data() + c.message_offset) << c.what;
        // A version 1 block has no window table to point at, so the reader must supply the red
        // one, and only its 16 bytes can be compared.
        if (c.window_offset != 0)
            EXPECT_EQ(tables.window, block.data() + c.window_offset) << c.what;
        else
            EXPECT_EQ(std::memcmp(tables.window, assets::red_window.bytes, 16), 0)
                << c.what << ": the red tint";
        EXPECT_EQ(std::memcmp(tables.picture, c.tables.picture, 32000), 0) << c.what;
        EXPECT_EQ(std::memcmp(tables.palette, c.tables.palette, 768), 0) << c.what;
        EXPECT_EQ(std::memcmp(tables.window, c.tables.window, 16), 0) << c.what;
        EXPECT_EQ(std::memcmp(tables.scroll_text, c.tables.scroll_text, c.message_bytes), 0) << c.what;
    }
    EXPECT_EQ(block_of(builtin::tables), builtin::block()) << "the built-in block, byte for byte";
}

// The offsets and sizes are spelled out as numbers, so a layout change that reader and writer
// share still fails here. Version 1 adds up as 32 + 32000 + 768 + 484 = 33284 bytes, then 4 of
// CRC; version 2 as 48 + 32000 + 768 + 16 + 1936 = 34768, then 4.
TEST(AdvertBlock, StartsWithItsMagicVersionAndSizesAndEndsWithTheCrcOfAllBefore) {
    const Bytes v1 = block_of(builtin::tables);
    EXPECT_EQ(std::string(v1.begin(), v1.begin() + 16), std::string("PHOSPHOR ADVERT\x1A", 16));
    EXPECT_EQ(assets::read_u16(&v1[16]), 1);
    EXPECT_EQ(assets::read_u16(&v1[18]), 0);
    EXPECT_EQ(assets::read_u32(&v1[20]), 32000u);
    EXPECT_EQ(assets::read_u32(&v1[24]), 768u);
    EXPECT_EQ(assets::read_u32(&v1[28]), 484u);
    EXPECT_EQ(v1.size(), 33288u);
    EXPECT_EQ(assets::read_u32(&v1[33284]), assets::crc32(v1.data(), 33284));

    const MadeAdvert made;
    const Bytes v2 = block_of(made.tables());
    EXPECT_EQ(std::string(v2.begin(), v2.begin() + 16), std::string("PHOSPHOR ADVERT\x1A", 16));
    EXPECT_EQ(assets::read_u16(&v2[16]), 2);
    EXPECT_EQ(assets::read_u16(&v2[18]), 0);
    EXPECT_EQ(assets::read_u32(&v2[20]), 32000u);
    EXPECT_EQ(assets::read_u32(&v2[24]), 768u);
    EXPECT_EQ(assets::read_u32(&v2[28]), 1936u);
    EXPECT_EQ(assets::read_u32(&v2[32]), 16u);
    // The version 2 header runs to byte 48, and what follows the window size at 32 is reserved and
    // must be zero.
    EXPECT_TRUE(std::all_of(&v2[36], &v2[48], [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(Bytes(&v2[32816], &v2[32816 + 6]), (Bytes{0, 63, 0, 0, 32, 0})) << "the tint";
    EXPECT_EQ(v2.size(), 34772u);
    EXPECT_EQ(assets::read_u32(&v2[34768]), assets::crc32(v2.data(), 34768));
}

TEST(AdvertBlock, IsFoundInsideOtherBytesPastStrayCopiesOfItsMagic) {
    const Bytes block = block_of(builtin::tables);
    // The filler also serves as the stray magic's version field, which reads as 5555h, a version
    // the reader does not know.
    Bytes file(1000, 0x55);
    // A stray magic with nothing sensible behind it, then one with a whole
    // header but a wrong CRC, then the real block.
    file.insert(file.begin() + 100, block.begin(), block.begin() + 16);
    Bytes fake = block;
    // Byte 40 is the ninth picture byte, past the 32-byte header, so the header still passes and
    // only the CRC gives this copy away.
    fake[40] ^= 1;
    file.insert(file.end(), fake.begin(), fake.end());
    // Taken before the padding goes in, hence the 7: 1000 + 16 + 33288 + 7 puts the real block at
    // 34311.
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
    // One way to spoil a block. The version picks the intact block that apply starts from, not the
    // one the reader will see afterwards, and message is the whole expected line.
    const char* name;
    std::uint16_t version;
    void (*apply)(Bytes& bytes);
    const char* message;
};

// gtest finds this by argument-dependent lookup when it prints a parameter, so it has to stay in
// the same namespace as Damage.
void PrintTo(const Damage& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "message", c.message);
}

// Header faults are set without recomputing the CRC, so these rows also prove that the header is
// judged first. The expected CRCs belong to the exact bytes of plain_block; changing its fill
// values means changing them too.
const Damage damages[] = {
    {"a changed picture byte", 1, [](Bytes& b) { b[32 + 5000] ^= 0x01; },
     "x.advert: damaged advert block: its CRC-32 is 05F226ACh, the block says FC253A5Eh"},
    {"a changed CRC", 1, [](Bytes& b) { b[33284] ^= 0xFF; },
     "x.advert: damaged advert block: its CRC-32 is FC253A5Eh, the block says FC253AA1h"},
    {"a picture size of 32001", 1, [](Bytes& b) { assets::write_u32(&b[20], 32001); },
     "x.advert: damaged advert block: the picture is said to be 32001 bytes, not 32000"},
    {"a message size of 0", 1, [](Bytes& b) { assets::write_u32(&b[28], 0); },
     "x.advert: damaged advert block: the message is said to be 0 bytes, not 484"},
    {"version 3", 1, [](Bytes& b) { assets::write_u16(&b[16], 3); },
     "x.advert: unknown advert version 3 (this program reads versions 1 and 2)"},
    {"a non-zero field after the version", 1, [](Bytes& b) { assets::write_u16(&b[18], 7); },
     "x.advert: damaged advert block: the field after the version is 7, not 0"},
    {"no magic", 1, [](Bytes& b) { b[3] = 's'; }, "x.advert: no advert block"},
    {"nothing at all", 1, [](Bytes& b) { b.clear(); }, "x.advert: no advert block"},
    {"the magic in the middle of noise", 1,
     [](Bytes& b) {
         Bytes noise(4000);
         // The two bytes behind the magic become the version: i = 1516 gives 27h and i = 1517
         // gives 4Ch, read low byte first as 4C27h = 19495.
         for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = std::uint8_t(i * 37 + 11);
         std::copy(b.begin(), b.begin() + 16, noise.begin() + 1500);
         b = noise;
     },
     "x.advert: unknown advert version 19495 (this program reads versions 1 and 2)"},
    {"a block cut short", 1, [](Bytes& b) { b.resize(20000); },
     "x.advert: damaged advert block: cut short at 20000 of 33288 bytes"},
    {"a block cut inside its header", 1, [](Bytes& b) { b.resize(24); },
     "x.advert: damaged advert block: cut short at 24 of 33288 bytes"},
    {"a block cut inside its version", 1, [](Bytes& b) { b.resize(17); },
     "x.advert: damaged advert block: cut short at 17 bytes, inside its header"},
    {"a version 1 block read as version 2", 1, [](Bytes& b) { assets::write_u16(&b[16], 2); },
     "x.advert: damaged advert block: the message is said to be 484 bytes, not 1936"},
    {"a version 2 block read as version 1", 2, [](Bytes& b) { assets::write_u16(&b[16], 1); },
     "x.advert: damaged advert block: the message is said to be 1936 bytes, not 484"},
    {"a version 2 block without its window table", 2, [](Bytes& b) { assets::write_u32(&b[32], 0); },
     "x.advert: damaged advert block: the window table is said to be 0 bytes, not 16"},
    {"a version 2 block with a message of 484 bytes", 2, [](Bytes& b) { assets::write_u32(&b[28], 484); },
     "x.advert: damaged advert block: the message is said to be 484 bytes, not 1936"},
    {"a reserved header byte of version 2", 2, [](Bytes& b) { b[41] = 9; },
     "x.advert: damaged advert block: the header's reserved bytes 36-47 must be 0, byte 41 is 9"},
    {"a version 2 block cut short", 2, [](Bytes& b) { b.resize(34771); },
     "x.advert: damaged advert block: cut short at 34771 of 34772 bytes"},
    {"a version 2 block cut inside its header", 2, [](Bytes& b) { b.resize(40); },
     "x.advert: damaged advert block: cut short at 40 of 34772 bytes"},
    {"a changed window byte", 2, [](Bytes& b) { b[32816] ^= 1; },
     "x.advert: damaged advert block: its CRC-32 is 23D065C1h, the block says 6869CF65h"},
};

class DamagedBlock : public testing::TestWithParam<Damage> {};

// A plain advert whose CRC-32s do not change with the artwork: the faults
// here are all found before the rules are asked.
Bytes plain_block(std::uint16_t version) {
    // Static storage starts at zero, which is what the palette and window stay at; picture and
    // message are filled below.
    static std::uint8_t picture[assets::picture_bytes], palette[platform::dac_bytes], window[16],
        message[assets::message_field_bytes];
    std::memset(picture, 16, sizeof picture);
    std::memset(message, ' ', sizeof message);
    return block_of({version, picture, palette, window, message});
}

TEST_P(DamagedBlock, IsRefusedWithOneLineSayingWhy) {
    Bytes bytes = plain_block(GetParam().version);
    GetParam().apply(bytes);
    EXPECT_EQ(read_error(bytes), GetParam().message);
}

// Makes one test per row of damages, so a new fault needs only a new row.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedBlock, testing::ValuesIn(damages), testing_support::case_name);

TEST(AdvertBlock, FullOfStrayMagicIsRefusedWithTheFirstCandidatesFault) {
    // Later candidates are checked without putting their faults into words
    // (fuzz/: 16 MB of copies of the magic took 143 ms to refuse); the line
    // is still the first one's, then the first whole one's.
    const Bytes block = plain_block(1);
    // Sized first, then filled: GCC 12 reports a false -Warray-bounds inside
    // libstdc++ for inserts at the end of a 16-byte vector.
    Bytes file(18 + 1000 * 16);
    std::copy(block.begin(), block.begin() + 16, file.begin());
    file[16] = 3;  // version 3
    // Each of these candidates takes the first two letters of the next magic as its version, and
    // the last one ends with the file. None of their faults may replace the version 3 reported for
    // the first.
    for (int i = 0; i < 1000; ++i) std::copy(block.begin(), block.begin() + 16, file.begin() + 18 + 16 * i);
    EXPECT_EQ(read_error(file), "x.advert: unknown advert version 3 (this program reads versions 1 and 2)");
    Bytes decoy = block;
    decoy[33284] ^= 0xFF;
    Bytes decoys;
    for (int i = 0; i < 12; ++i) decoys.insert(decoys.end(), decoy.begin(), decoy.end());
    // A bare magic at the very end adds a cut-short candidate, which must not displace the CRC
    // fault of the first decoy.
    decoys.insert(decoys.end(), block.begin(), block.begin() + 16);
    EXPECT_EQ(read_error(decoys),
              "x.advert: damaged advert block: its CRC-32 is FC253A5Eh, the block says FC253AA1h");
}

// block_of computes a fresh CRC over the altered picture, so these blocks get past the CRC check
// and reach the rules.
TEST(AdvertBlock, WithBrokenRulesIsRefusedWithTheFirstRulesLineAndHowManyMore) {
    // Each version by its own rules: index 0 in the logo area breaks the
    // built-in advert's, not a made advert's; index 40 breaks both.
    std::uint8_t picture[assets::picture_bytes];
    std::memcpy(picture, builtin::tables.picture, sizeof picture);
    picture[320 * 30 + 100] = 0;
    const MadeAdvert made;
    assets::Tables v1 = builtin::tables, v2 = made.tables();
    // Both versions share the local picture, so the later pixel writes show up in each block built
    // after them.
    v1.picture = v2.picture = picture;
    EXPECT_EQ(read_error(block_of(v1)), "x.advert: pixel (100, 30): index 0 inside the logo area");
    EXPECT_EQ(read_error(block_of(v2)), "read");
    picture[320 * 31 + 100] = 40;
    picture[320 * 32 + 100] = 41;
    // Version 1 now has three faults, indexes 0, 40 and 41, so one is quoted and two are counted.
    // Version 2 accepts the 0 and is left with two.
    EXPECT_EQ(read_error(block_of(v1)),
              "x.advert: pixel (100, 30): index 0 inside the logo area (and 2 more faults)");
    EXPECT_EQ(read_error(block_of(v2)),
              "x.advert: pixel (100, 31): index 40 above 31 in rows 0-63, which reach the screen (and 1 more "
              "fault)");
}

// ---- The packed form of the DOS programs ----------------------------------

// As the programs pack it (advert::pack_block), without the header.
Bytes lz4(const Bytes& bytes) {
    Bytes packed(assets::packed_max_bytes);
    const int size =
        LZ4_compress_HC(reinterpret_cast<const char*>(bytes.data()), reinterpret_cast<char*>(packed.data()),
                        int(bytes.size()), int(packed.size()), advert::lz4_level);
    // Cuts the buffer down from its full capacity to what the compressor wrote, since callers take
    // size() as the packed length.
    packed.resize(std::size_t(size));
    return packed;
}

TEST(PackedAdvert, UnpacksInPlaceFromTheEndOfItsRoomIntoTheBlock) {
    // The built-in block, a made one, and one of noise of the largest
    // block's size that LZ4 cannot shrink.
    Bytes noise(assets::advert_slot_bytes);
    std::uint32_t state = 1;
    // A generator with a fixed seed gives the same noise on each run. The top byte is used because
    // the low bits of such a generator repeat after short periods.
    for (auto& byte : noise) byte = std::uint8_t((state = state * 1103515245u + 12345u) >> 24);
    for (const Bytes& block : {block_of(builtin::tables), block_of(MadeAdvert().tables()), noise}) {
        const Bytes packed = lz4(block);
        ASSERT_LE(packed.size(), assets::packed_max_bytes);
        Bytes room(assets::packed_room_bytes, 0xEE);
        // The packed bytes sit flush with the end of the room while output grows from its start.
        // The room must be large enough that writing never overtakes the bytes still to be read,
        // and noise, which does not shrink, strains that most.
        std::copy(packed.begin(), packed.end(), room.end() - std::ptrdiff_t(packed.size()));
        ASSERT_TRUE(
            dos::unpack_lz4(&room[room.size() - packed.size()], packed.size(), room.data(), block.size()));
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
        // The 16 extra bytes are a guard zone: the unpacker is told only of the block's size, so a
        // changed EEh there means it wrote too far.
        Bytes out(assets::block_v1.block_bytes + 16, 0xEE);
        EXPECT_FALSE(dos::unpack_lz4(packed.data(), cut.keep, out.data(), assets::block_v1.block_bytes))
            << cut.name;
        EXPECT_TRUE(std::all_of(out.end() - 16, out.end(), [](std::uint8_t b) { return b == 0xEE; }))
            << cut.name;
    }
    // Here the packed bytes are whole and the output is at fault: 100 bytes cannot hold the block,
    // which must be reported as failure, not as a shortened result.
    Bytes out(100);
    EXPECT_FALSE(dos::unpack_lz4(packed.data(), packed.size(), out.data(), out.size())) << "output too small";
}

}  // namespace
