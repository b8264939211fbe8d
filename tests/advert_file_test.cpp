// The advert a file carries, as the host programs read it (phosphor FILE,
// phosphor-capture --advert): found wherever it lies, and every file that
// holds no whole block refused with one line.
#include <gtest/gtest.h>
#include <lz4.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "assets/advert.hpp"
#include "assets/crc32.hpp"
#include "host/advert/advert_file.hpp"
#include "host/advert/pack_block.hpp"
#include "support/builtin_advert.hpp"
#include "support/capture_support.hpp"
#include "support/case_names.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using capture_testing::ScratchDirectory;

// The built-in advert with another colour for the lettering, as a block of
// either version (version 2 with another tint too).
struct OtherAdvert {
    // Zero-filled, so the bytes past a shorter block stay 0; the slot test copies the whole array.
    std::uint8_t slot[assets::advert_slot_bytes] = {};
    std::size_t size = 0;
    // Kept after construction so that a test can compare the palette it read back with the one
    // that went in.
    std::array<std::uint8_t, platform::dac_bytes> palette{};
    std::array<std::uint8_t, assets::message_field_bytes> message{};
    // Starts from the built-in advert's tables and swaps in its own palette and, for version 2, a
    // green window. The tables hold pointers, so write_block has to run while those arrays are
    // alive.
    explicit OtherAdvert(std::uint16_t version = 1) {
        const assets::Tables builtin = assets::tables_of_block(assets::builtin_block);
        std::memcpy(palette.data(), builtin.palette, palette.size());
        // Three bytes an entry, so entry 8 starts at byte 24. All three values stay within 31, the
        // limit the reader enforces on this entry's red.
        palette[3 * 8 + 0] = 10, palette[3 * 8 + 1] = 31, palette[3 * 8 + 2] = 5;
        std::memcpy(message.data(), builtin.scroll_text, assets::scroll_text_bytes);
        // The first triple is the tint's target: its green 63 ends up in window[1], where the
        // reading test looks for it.
        static constexpr assets::WindowTable green = assets::window_of({{0, 63, 0}, {0, 32, 0}});
        const assets::Tables tables{version, builtin.picture, palette.data(),
                                    version == 1 ? builtin.window : green.bytes, message.data()};
        size = assets::write_block(tables, slot);
    }
    // Copies the block alone, without the slot's zero tail.
    Bytes bytes() const { return Bytes(slot, slot + size); }
    // A view into this object's slot, valid as long as the object lives.
    std::span<const std::uint8_t> block() const { return {slot, size}; }
};

// Repeatable filler: 7, 20, 33 and so on, wrapping at 256. Each byte is 13 above the one before,
// so the packed magic, whose P is followed by the lower H, can't turn up in it by chance.
Bytes code(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = std::uint8_t(i * 13 + 7);
    return bytes;
}

// Parts follow each other without padding, so a part's offset is the sum of the sizes before it;
// expected offsets such as 3000 and 20000 rely on that.
Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Opening truncates, so one path can serve case after case. The temporary stream closes at the end
// of the statement, and the file is complete before anything reads it.
void write(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(AdvertFile, FindsTheAdvertInAnAdvertFileAProgramsDataOrADosProgramsPackedEnd) {
    ScratchDirectory scratch;
    // A magic with no block behind it: the search must go on past this false start to the real
    // block.
    const Bytes magic_alone(assets::builtin_block, assets::builtin_block + assets::advert_magic_bytes);
    for (const std::uint16_t version : {1, 2}) {
        const OtherAdvert advert(version);
        const struct {
            const char* what;
            Bytes file;
        } cases[] = {
            {"a .advert file", advert.bytes()},
            {"a program's data, after a stray copy of the magic",
             joined({code(5000), magic_alone, code(300), advert.bytes(), code(7000)})},
            {"a DOS program, packed at its end", joined({code(20000), advert::pack_block(advert.block())})},
        };
        for (const auto& c : cases) {
            const std::string path = scratch / "advert";
            write(path, c.file);
            // A fresh result for each case, so nothing left from the last file can make this one
            // pass.
            advert::Block read;
            std::string error;
            ASSERT_TRUE(advert::read_advert_file(path, read, error)) << c.what << ": " << error;
            EXPECT_EQ(read.block(), advert.bytes()) << "version " << version << ", " << c.what;
            EXPECT_EQ(read.tables().version, version) << c.what;
            EXPECT_EQ(std::memcmp(read.tables().palette, advert.palette.data(), platform::dac_bytes), 0)
                << c.what;
            // A version-1 read gives a window table too: the built-in one, whose green target is
            // 0.
            EXPECT_EQ(read.tables().window[1], version == 1 ? 0 : 63)
                << "the tint's green target, " << c.what;
        }
    }
}

// A program's data as the build lays it out: its slot, the built-in block
// and then 0 bytes, among other bytes.
Bytes program_with_slot() {
    // The slot begins at offset 3000 and the last 2000 bytes lie outside it. Nonzero filler on
    // both sides would show a write that strays.
    return joined({code(3000),
                   Bytes(assets::builtin_block, assets::builtin_block + assets::advert_slot_bytes),
                   code(2000)});
}

TEST(AdvertFile, ABlockOfEitherVersionTakesTheSlotOfAProgramOrTheWholeOfAnAdvertFile) {
    for (const std::uint16_t version : {2, 1}) {
        const OtherAdvert other(version);
        advert::Block block;
        // The whole slot is copied, but block.size says how much of it is the block.
        std::memcpy(block.bytes.data(), other.slot, sizeof other.slot);
        block.size = other.size;
        Bytes program = program_with_slot();
        // replace_block works in place, so the comparison needs a copy taken beforehand.
        const Bytes before = program;
        std::string error;
        ASSERT_TRUE(advert::replace_block(program, block, "program", error)) << error;
        ASSERT_EQ(program.size(), before.size()) << "version " << version;
        EXPECT_TRUE(std::equal(program.begin() + 3000, program.begin() + 3000 + std::ptrdiff_t(other.size),
                               other.slot))
            << "version " << version;
        // A version-1 block of 33288 bytes leaves 1484 of the slot's 34772 to check; a version-2
        // block fills the slot and leaves this range empty.
        EXPECT_TRUE(std::all_of(program.begin() + 3000 + std::ptrdiff_t(other.size),
                                program.begin() + 3000 + std::ptrdiff_t(assets::advert_slot_bytes),
                                [](std::uint8_t b) { return b == 0; }))
            << "0 bytes to the slot's end, version " << version;
        EXPECT_TRUE(std::equal(program.end() - 2000, program.end(), before.end() - 2000))
            << "version " << version;
        // And back: the built-in block into the slot the other one took.
        ASSERT_TRUE(advert::replace_block(program, advert::builtin_advert(), "program", error)) << error;
        // Equality of the whole program also covers the 3000 bytes in front of the slot. After
        // version 2 it holds only if the 1484 bytes past the shorter built-in block were cleared
        // again.
        EXPECT_EQ(program, before) << "version " << version;

        // Nothing surrounds the block here, so the file may change its length: version 2 makes it
        // grow from 33288 to 34772 bytes.
        Bytes file = builtin::block();
        ASSERT_TRUE(advert::replace_block(file, block, "x.advert", error)) << error;
        EXPECT_EQ(file, other.bytes()) << "a .advert file becomes the block, version " << version;
    }
}

TEST(AdvertFile, ABlockWithoutItsSlotIsNotReplaced) {
    // A version-1 block followed by other bytes: a longer block would
    // overwrite them.
    Bytes program = joined({code(3000), builtin::block(), code(2000)});
    // A refusal must leave the program untouched, which the last check compares with this copy.
    const Bytes before = program;
    // Version 2 needs 1484 bytes more than the block in place, and the filler right after that
    // block starts with 7, not 0.
    const OtherAdvert other(2);
    advert::Block block;
    std::memcpy(block.bytes.data(), other.slot, sizeof other.slot);
    block.size = other.size;
    std::string error;
    EXPECT_FALSE(advert::replace_block(program, block, "program", error));
    EXPECT_EQ(
        error,
        "program: the advert block at offset 3000 has no slot of 34772 bytes for another block (0 bytes "
        "after it)");
    EXPECT_EQ(program, before);
}

TEST(AdvertFile, APackedBlockIsItsHeaderThenTheBlockAsOneLz4Block) {
    const OtherAdvert advert(2);
    const Bytes packed = advert::pack_block(advert.block());
    // Stops here if there is no more than a header, since the reads and subtractions below count
    // on those 32 bytes.
    ASSERT_GT(packed.size(), 32u);
    // Puts the little-endian value together by hand, so the header's layout is checked without the
    // project's own read helper.
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t(packed[at]) | std::uint32_t(packed[at + 1]) << 8 |
               std::uint32_t(packed[at + 2]) << 16 | std::uint32_t(packed[at + 3]) << 24;
    };
    EXPECT_EQ(std::string(packed.begin(), packed.begin() + 16), std::string("PHOSPHOR PACKED\x1a"));
    // Two 16-bit fields read as one: the version in the low half, the reserved field in the high
    // half. A reserved value of 1 would give 65537.
    EXPECT_EQ(u32(16), 1u) << "version 1, then 0";
    EXPECT_EQ(u32(20), packed.size() - 32) << "the LZ4 bytes that follow";
    EXPECT_EQ(u32(24), 34772u) << "the size of a version-2 block";
    // The CRC covers the packed bytes, not the header and not the unpacked block, so damage can be
    // found before unpacking.
    EXPECT_EQ(u32(28), assets::crc32(packed.data() + 32, packed.size() - 32));
    // One byte more than a slot, so that output one byte too long would still fit and show up as a
    // difference.
    Bytes unpacked(assets::advert_slot_bytes + 1);
    const int size = LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data() + 32),
                                         reinterpret_cast<char*>(unpacked.data()), int(packed.size() - 32),
                                         int(unpacked.size()));
    // LZ4 returns a negative number for malformed input; taking it as 0 makes the comparison fail
    // instead of asking for an enormous resize.
    unpacked.resize(std::size_t(size < 0 ? 0 : size));
    EXPECT_EQ(unpacked, advert.bytes());
    EXPECT_EQ(advert::pack_block(advert.block()), packed) << "the same bytes on every run";
}

TEST(AdvertFile, AFileWithoutAWholeBlockIsRefusedWithOneLineNamingWhy) {
    ScratchDirectory scratch;
    const OtherAdvert advert;
    // Applies one change to a fresh copy of a valid version-1 block, so each case has a single
    // thing wrong with it.
    const auto changed = [&](std::function<void(Bytes&)> change) {
        Bytes bytes = advert.bytes();
        change(bytes);
        return bytes;
    };
    // Makes the checksum right again after a deliberate change. Without it the reader would report
    // the CRC and never reach the fault the case is about.
    const auto with_crc = [](Bytes& bytes) {
        const std::size_t crc_at = assets::block_v1.crc_offset;
        assets::write_u32(bytes.data() + crc_at, assets::crc32(bytes.data(), crc_at));
    };
    const struct {
        const char* what;
        Bytes file;
        std::string problem;
    } cases[] = {
        {"an empty file", {}, "advert: no advert block"},
        {"a program without a block", code(100000), "advert: no advert block"},
        {"a later version", changed([&](Bytes& b) {
             // Version 3 is one above the highest version the reader knows.
             b[assets::advert_version_offset] = 3;
             with_crc(b);
         }),
         "advert: unknown advert version 3"},
        {"a damaged byte", changed([](Bytes& b) { b[assets::block_v1.palette_offset + 100] ^= 1; }),
         "advert: damaged advert block: its CRC-32 is "},
        {"a block cut short", changed([](Bytes& b) { b.resize(b.size() - 100); }),
         "advert: damaged advert block"},
        {"a colour too bright", changed([&](Bytes& b) {
             // Entry 8 again, its first byte being red: 40 is over the limit of 31.
             b[assets::block_v1.palette_offset + 3 * 8] = 40;
             with_crc(b);
         }),
         "advert: palette entry 8: red 40 is above 31"},
        {"a damaged packed block",
         [&] {
             Bytes dos = joined({code(20000), advert::pack_block(advert.block())});
             // Ten bytes from the end is inside the LZ4 data, well past the 32-byte header, so the
             // header still reads as valid and the CRC has to catch it.
             dos[dos.size() - 10] ^= 0x55;
             return dos;
         }(),
         "advert: damaged packed advert block: its CRC-32 is "},
    };
    for (const auto& c : cases) {
        const std::string path = scratch / "advert";
        write(path, c.file);
        advert::Block read;
        std::string error;
        EXPECT_FALSE(advert::read_advert_file(path, read, error)) << c.what;
        // Joining the directory and the problem gives the full path and the message in one string,
        // because each problem starts with the file's name. A search, not equality, lets some
        // cases leave out the part that varies, such as the CRC values.
        EXPECT_NE(error.find(scratch / c.problem), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": " << error;
    }
    // A path that doesn't exist and a directory: both exist as names to try, but neither can be
    // read as a file.
    for (const std::string& path : {scratch / "missing.advert", scratch.path()}) {
        advert::Block read;
        std::string error;
        EXPECT_FALSE(advert::read_advert_file(path, read, error));
        // Only the start of the message is fixed; the system's reason follows it.
        EXPECT_EQ(error.rfind(path + ": cannot read: ", 0), 0u) << error;
    }
}

// A sparse file of `size` bytes with the built-in block at its end.
void write_file_ending_in_block(const std::string& path, std::size_t size) {
    {
        // The inner scope closes the stream, so the size checked afterwards includes everything
        // written. Truncating lets a second call reuse the path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // Seeking past the end of an empty file leaves a gap that reads as 0 bytes, so a large
        // file costs little to make.
        out.seekp(std::streamoff(size - assets::block_v1.block_bytes));
        out.write(reinterpret_cast<const char*>(assets::builtin_block), assets::block_v1.block_bytes);
    }
    // A failed ASSERT leaves this helper, not the test that called it, though the test is still
    // marked as failed.
    ASSERT_EQ(std::filesystem::file_size(path), size);
}

// Folds success and failure into one string: "read", or the error line.
std::string file_error(const std::string& path) {
    advert::Block block;
    std::string error;
    if (advert::read_advert_file(path, block, error)) return "read";
    return error;
}

// Tests both sides of the limit: exactly the maximum is accepted, one byte more is refused.
TEST(AdvertFile, Of16MbIsReadAndOfMoreIsRefusedWithOneLine) {
    ScratchDirectory scratch;
    const std::string path = scratch / "big.bin";
    write_file_ending_in_block(path, advert::max_advert_file_bytes);
    EXPECT_EQ(file_error(path), "read");
    write_file_ending_in_block(path, advert::max_advert_file_bytes + 1);
    EXPECT_EQ(file_error(path), path + ": larger than 16 MB, more than any file that carries an advert");
}

// A device that never ends has no file size to check beforehand, so the limit has to hold while
// the bytes are being read.
TEST(AdvertFile, WithoutEndIsRefusedOnce16MbAreRead) {
    // phosphor-capture --advert /dev/zero read on until memory ran out.
    EXPECT_EQ(file_error("/dev/zero"),
              "/dev/zero: larger than 16 MB, more than any file that carries an advert");
}

// ---- One DOS program, one advert ---------------------------------------------

// What a reader takes from a DOS program must be what DOS plays: the
// packed block right behind the program, or nothing.
struct DosProgram {
    const char* name;
    const char* file;  // its name: DOS runs NAME.COM
    // Receives 20000 bytes of filler, the built-in advert packed, and a different advert as a
    // plain block, and returns the file made of them.
    std::function<Bytes(const Bytes& code, const Bytes& packed, const Bytes& other)> layout;
    std::string expected;  // "packed" for the packed advert, else the line after "FILE: "
};

// GoogleTest finds this by its name and uses it to show the parameter when a case fails.
void PrintTo(const DosProgram& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "file", c.file, "expected", c.expected);
}

// Takes the bytes by value, so the caller's packed block stays intact and the changed copy is
// returned.
Bytes with_u16(Bytes bytes, std::size_t at, std::uint16_t value) {
    assets::write_u16(bytes.data() + at, value);
    return bytes;
}
Bytes with_u32(Bytes bytes, std::size_t at, std::uint32_t value) {
    assets::write_u32(bytes.data() + at, value);
    return bytes;
}

// The length comes from the block itself, so the pointer must lead to a whole, valid block.
Bytes packed_of(const std::uint8_t* block) { return advert::pack_block({block, assets::block_size(block)}); }

class OneDosProgram : public testing::TestWithParam<DosProgram> {};

TEST_P(OneDosProgram, GivesWhatDosPlaysOrNothing) {
    ScratchDirectory scratch;
    const std::string path = scratch / GetParam().file;
    // The packed advert and the plain one differ in their palette, so the result shows which of
    // the two the reader took.
    write(path, GetParam().layout(code(20000), packed_of(assets::builtin_block), OtherAdvert().bytes()));
    advert::Block read;
    std::string error;
    if (GetParam().expected == "packed") {
        ASSERT_TRUE(advert::read_advert_file(path, read, error)) << error;
        EXPECT_EQ(std::memcmp(read.bytes.data(), assets::builtin_block, assets::block_v1.block_bytes), 0)
            << "not the packed advert";
        // An accepted layout has no error line to compare.
        return;
    }
    EXPECT_FALSE(advert::read_advert_file(path, read, error)) << "took an advert DOS does not play";
    EXPECT_EQ(error, path + ": " + GetParam().expected);
}

// The LZ4 bytes without their header: the count the cut-short message is built from.
const std::size_t packed_bytes = packed_of(assets::builtin_block).size() - assets::packed_header_bytes;

// Works out the expected line from the packed block itself, so it stays right if the packed bytes
// change. Flipping the lowest bit matches what the wrong-CRC layout does to the header.
std::string packed_crc_fault() {
    const Bytes packed = packed_of(assets::builtin_block);
    // The finished line takes 79 characters and its terminator, so 96 bytes hold it.
    char line[96];
    std::snprintf(
        line, sizeof line, "damaged packed advert block: its CRC-32 is %08Xh, the header says %08Xh",
        assets::crc32(packed.data() + 32, packed.size() - 32), assets::read_u32(packed.data() + 28) ^ 1);
    return line;
}

// The accepted layouts come first. Many of the refused ones keep a valid plain block at the end,
// so a reader that fell back to it would wrongly succeed.
INSTANTIATE_TEST_SUITE_P(
    Layouts, OneDosProgram,
    testing::Values(
        DosProgram{"a_plain_block_behind_the_packed_one", "TWO.COM",
                   [](const Bytes& c, const Bytes& p, const Bytes& o) {
                       return joined({c, p, o});
                   },
                   "packed"},
        DosProgram{"a_plain_block_behind_the_packed_one_under_another_name", "two.bin",
                   [](const Bytes& c, const Bytes& p, const Bytes& o) {
                       // Without the .COM name the packed block still wins over the plain one
                       // behind it.
                       return joined({c, p, o});
                   },
                   "packed"},
        DosProgram{"a_second_packed_block_behind_the_first", "TWO.COM",
                   [](const Bytes& c, const Bytes& p, const Bytes& o) {
                       // Both are valid packed blocks; the first, right behind the program, has to
                       // be the one taken.
                       return joined({c, p, packed_of(o.data())});
                   },
                   "packed"},
        DosProgram{"a_plain_block_in_front_of_the_packed_one", "TWO.COM",
                   [](const Bytes& c, const Bytes& p, const Bytes& o) {
                       // The filler is 20000 bytes long, which puts the plain block at the offset
                       // the message names.
                       return joined({c, o, p});
                   },
                   "an advert block at offset 20000 lies in front of the packed one, where DOS reads the "
                   "packed one"},
        DosProgram{"an_advert_file_named_as_a_program", "PLAIN.COM",
                   [](const Bytes&, const Bytes&, const Bytes& o) { return o; }, "no packed advert block"},
        DosProgram{"a_damaged_magic_before_a_plain_block", "MAGIC.COM",
                   [](const Bytes& c, const Bytes& p, const Bytes& o) {
                       Bytes damaged = p;
                       // Turns the S of PHOSPHOR into a lower-case s, so the magic no longer
                       // matches. Under a .COM name the plain block behind it must not be taken in
                       // its place.
                       damaged[3] ^= 0x20;
                       return joined({c, damaged, o});
                   },
                   "no packed advert block"},
        DosProgram{"a_reserved_field_that_is_not_0", "RESERVED.COM",
                   [](const Bytes& c, const Bytes& p, const Bytes& o) {
                       // Offset 18 is the reserved half of the word that starts with the version.
                       return joined({c, with_u16(p, 18, 1), o});
                   },
                   "damaged packed advert block: the field after the version is 1, not 0"},
        DosProgram{"a_later_version", "VERSION.COM",
                   [](const Bytes& c, const Bytes& p, const Bytes& o) {
                       return joined({c, with_u16(p, 16, 2), o});
                   },
                   "unknown packed advert version 2"},
        DosProgram{"another_unpacked_size", "UNPACKED.COM",
                   [](const Bytes& c, const Bytes& p, const Bytes& o) {
                       // One byte more than a version-1 block: 33289 is neither of the two sizes a
                       // block can have.
                       return joined({c, with_u32(p, 24, assets::block_v1.block_bytes + 1), o});
                   },
                   "damaged packed advert block: it says it unpacks into 33289 bytes, not 33288 or 34772"},
        DosProgram{"more_packed_bytes_than_lz4_makes", "PACKED.COM",
                   [](const Bytes& c, const Bytes& p, const Bytes& o) {
                       // LZ4's worst case for 34772 bytes is 34772 + 34772 / 255 + 16 = 34924, so
                       // a claim of 40000 can be refused from the header alone.
                       return joined({c, with_u32(p, 20, 40000), o});
                   },
                   "damaged packed advert block: it says 40000 packed bytes, more than LZ4 makes of a block "
                   "(34924)"},
        DosProgram{"a_wrong_crc", "CRC.COM",
                   [](const Bytes& c, const Bytes& p, const Bytes& o) {
                       // Flipping one bit guarantees a value different from the true CRC, whatever
                       // that is.
                       return joined({c, with_u32(p, 28, assets::read_u32(p.data() + 28) ^ 1), o});
                   },
                   packed_crc_fault()},
        DosProgram{"cut_short", "CUT.COM",
                   [](const Bytes& c, const Bytes& p, const Bytes&) {
                       // The header still claims the full count while ten bytes are gone, so the
                       // message reports the shortage rather than a wrong CRC.
                       return joined({c, Bytes(p.begin(), p.end() - 10)});
                   },
                   "damaged packed advert block: cut short at " + std::to_string(packed_bytes - 10) + " of " +
                       std::to_string(packed_bytes) + " packed bytes"}),
    testing_support::case_name);

}  // namespace
