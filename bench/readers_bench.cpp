// The readers of files that strangers make, over inputs from 1 KB to 16 MB
// built so that each reads as far into them as it can before it answers: the
// time must grow no faster than the size, stay under 100 ms at 16 MB, and
// the process stay under 64 MB (peak_rss_mb: the highest so far in the run,
// the inputs and their making included).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/advert.hpp"
#include "assets/crc32.hpp"
#include "assets/layout.hpp"
#include "assets/rules.hpp"
#include "host/advert/advert_file.hpp"
#include "host/image/image.hpp"
#include "host/png/picture_png.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int64_t smallest = 1 << 10, largest = 16 << 20;

double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void report(benchmark::State& state, std::size_t size) {
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
    state.counters["peak_rss_mb"] = peak_rss_mb();
}

// The built-in message behind comment lines that fill the text to `size`:
// the parser walks every line and accepts it at the end.
std::string message_of_size(std::size_t size) {
    static const char* const lines[] = {
        "== page 1 ==",      "you got this from", "phosphor bbs",      "",
        "0311-555-2048",     "0311-555-2049",     "0311-555-7311",     "== page 2 ==",
        "where the glow",    "never fades",       "and the lines",     "never sleep",
        "dial in tonight",   "and leave a mark!", "== page 3 ==",      "your hosts",
        "around the clock",  "----------------",  "cathode",           "afterglow",
        "raster jane",       "== page 4 ==",      "credits",           "-----------------",
        "code.......vector", "logo........pixie", "font........quill", "24/11/1994"};
    std::string message;
    for (const char* line : lines) message += std::string(line) + "\n";
    std::string text;
    text.reserve(size);
    const std::string comment = "# " + std::string(61, 'x') + "\n";
    while (text.size() + comment.size() + message.size() <= size) text += comment;
    text += message;
    return text;
}

void parse_message(benchmark::State& state) {
    const std::string text = message_of_size(std::size_t(state.range(0)));
    for (auto _ : state) {
        std::uint8_t out[assets::message_field_bytes];
        assets::Faults none(nullptr, 0);
        const bool accepted = assets::parse_message(text.data(), text.size(), out, none);
        if (!accepted) state.SkipWithError("the message was refused");
        benchmark::DoNotOptimize(out);
    }
    report(state, text.size());
}
BENCHMARK(parse_message)->RangeMultiplier(8)->Range(smallest, largest)->Unit(benchmark::kMillisecond);

void put_u32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

// A chunk's data after its four-letter kind.
Bytes chunk_of(const char* kind, const Bytes& data) {
    // Sized first, then filled: GCC 12 at -O3 reports a false -Warray-bounds
    // inside libstdc++ for an insert at the end of a 4-byte vector.
    Bytes chunk(4 + data.size());
    std::copy(kind, kind + 4, chunk.begin());
    std::copy(data.begin(), data.end(), chunk.begin() + 4);
    return chunk;
}

// Private chunks of 8 KB that libpng reads and checks before the pixels.
Bytes private_chunk() { return chunk_of("prVt", Bytes(8180, 0x55)); }

// Text chunks of 8 KB that inflate to 8 MB each.
Bytes text_bomb() {
    const Bytes zeros(8'000'000, 0);
    uLongf packed_size = compressBound(uLong(zeros.size()));
    Bytes packed(packed_size);
    compress2(packed.data(), &packed_size, zeros.data(), uLong(zeros.size()), 9);
    packed.resize(packed_size);
    Bytes data = {'n', 'o', 't', 'e', 0, 0};
    data.insert(data.end(), packed.begin(), packed.end());
    return chunk_of("zTXt", data);
}

// The captured picture with `chunk` repeated after its header up to `size`.
Bytes png_of_size(std::size_t size, const Bytes& chunk) {
    const assets::Tables builtin = assets::tables_of_block(assets::builtin_block);
    const image::IndexedImage image =
        image::scale_image(builtin.picture, assets::picture_width, assets::picture_height, 1, false);
    const Bytes picture = image::encode_png(image, builtin.palette);
    constexpr std::size_t header_end = 8 + 25;  // signature and IHDR
    Bytes out(picture.begin(), picture.begin() + header_end);
    out.reserve(size);
    const std::uint32_t crc = assets::crc32(chunk.data(), chunk.size());
    while (out.size() + 8 + chunk.size() + picture.size() - header_end <= size) {
        put_u32(out, std::uint32_t(chunk.size() - 4));
        out.insert(out.end(), chunk.begin(), chunk.end());
        put_u32(out, crc);
    }
    out.insert(out.end(), picture.begin() + header_end, picture.end());
    return out;
}

void read_png(benchmark::State& state, const Bytes& file, bool accepted = true) {
    for (auto _ : state) {
        png::PictureTables tables;
        assets::Diagnostic first;
        assets::Faults faults(&first, 1);
        if (png::read_picture_png(file.data(), file.size(), tables, faults) != accepted)
            state.SkipWithError(accepted ? first.rule : "accepted");
        benchmark::DoNotOptimize(tables);
    }
    report(state, file.size());
}

void read_picture_png(benchmark::State& state) {
    read_png(state, png_of_size(std::size_t(state.range(0)), private_chunk()));
}
BENCHMARK(read_picture_png)->RangeMultiplier(8)->Range(smallest, largest)->Unit(benchmark::kMillisecond);

// Each text chunk once cost libpng 8 MB of inflating, seconds in all.
void read_picture_png_text_bombs(benchmark::State& state) {
    read_png(state, png_of_size(std::size_t(state.range(0)), text_bomb()));
}
BENCHMARK(read_picture_png_text_bombs)
    ->RangeMultiplier(8)
    ->Range(smallest, largest)
    ->Unit(benchmark::kMillisecond);

// Empty private chunks, 12 bytes each: libpng's time goes with their
// number, so more than a picture needs are refused before it starts.
void read_picture_png_empty_chunks(benchmark::State& state) {
    const std::size_t size = std::size_t(state.range(0));
    read_png(state, png_of_size(size, chunk_of("prVt", {})), size < 4096 * 12);
}
BENCHMARK(read_picture_png_empty_chunks)
    ->RangeMultiplier(8)
    ->Range(smallest, largest)
    ->Unit(benchmark::kMillisecond);

// ---- Advert blocks ---------------------------------------------------------------

enum class Filler { noise, magic, packed_magic };

// The packed form's magic, as the programs never store it.
std::array<std::uint8_t, assets::packed_magic_bytes> packed_magic() {
    std::array<std::uint8_t, assets::packed_magic_bytes> magic;
    for (std::size_t i = 0; i < magic.size(); ++i)
        magic[i] = std::uint8_t(assets::packed_magic_shifted[i] - 1);
    return magic;
}

// `size` bytes of a program: noise or copies of the block's magic, then the
// built-in block at the end if `with_block`.
Bytes program_of_size(std::size_t size, Filler filler, bool with_block) {
    const std::uint8_t* block = assets::builtin_block;
    const std::size_t tail = with_block ? assets::block_v1.block_bytes : 0;
    const auto packed = packed_magic();
    const std::uint8_t* magic = filler == Filler::packed_magic ? packed.data() : block;
    Bytes out;
    out.reserve(size);
    std::uint32_t state = 1;
    while (out.size() + tail < size) {
        if (filler != Filler::noise && size - tail - out.size() >= assets::advert_magic_bytes) {
            out.insert(out.end(), magic, magic + assets::advert_magic_bytes);
        } else {
            out.push_back(std::uint8_t((state = state * 1103515245u + 12345u) >> 24));
        }
    }
    if (with_block) out.insert(out.end(), block, block + assets::block_v1.block_bytes);
    return out;
}

// Whole blocks with a wrong CRC-32 filling `size`: the reader computes eight
// CRC-32s, passes over the rest and refuses the file.
Bytes decoys_of_size(std::size_t size) {
    Bytes decoy(assets::builtin_block, assets::builtin_block + assets::block_v1.block_bytes);
    decoy[assets::block_v1.crc_offset] ^= 1;
    Bytes out;
    out.reserve(size);
    while (out.size() + decoy.size() <= size) out.insert(out.end(), decoy.begin(), decoy.end());
    return out;
}

void read_file(benchmark::State& state, const Bytes& file, bool accepted) {
    for (auto _ : state) {
        assets::Tables tables;
        assets::BlockError error;
        if (assets::read_block(file.data(), file.size(), "file", tables, error) != accepted)
            state.SkipWithError(accepted ? error.message : "accepted");
        benchmark::DoNotOptimize(tables);
    }
    report(state, file.size());
}

constexpr std::int64_t smallest_with_block = 64 << 10;

void read_block_in_noise(benchmark::State& state) {
    read_file(state, program_of_size(std::size_t(state.range(0)), Filler::noise, false), false);
}
BENCHMARK(read_block_in_noise)->RangeMultiplier(8)->Range(smallest, largest)->Unit(benchmark::kMillisecond);

void read_block_after_noise(benchmark::State& state) {
    read_file(state, program_of_size(std::size_t(state.range(0)), Filler::noise, true), true);
}
BENCHMARK(read_block_after_noise)
    ->RangeMultiplier(8)
    ->Range(smallest_with_block, largest)
    ->Unit(benchmark::kMillisecond);

void read_block_after_stray_magic(benchmark::State& state) {
    read_file(state, program_of_size(std::size_t(state.range(0)), Filler::magic, true), true);
}
BENCHMARK(read_block_after_stray_magic)
    ->RangeMultiplier(8)
    ->Range(smallest_with_block, largest)
    ->Unit(benchmark::kMillisecond);

void read_block_of_decoys(benchmark::State& state) {
    read_file(state, decoys_of_size(std::size_t(state.range(0))), false);
}
BENCHMARK(read_block_of_decoys)
    ->RangeMultiplier(8)
    ->Range(smallest_with_block, largest)
    ->Unit(benchmark::kMillisecond);

// The packed form's search over a program without one.
void find_packed_in(benchmark::State& state, Filler filler) {
    const Bytes file = program_of_size(std::size_t(state.range(0)), filler, false);
    for (auto _ : state) {
        assets::PackedBlock packed;
        assets::BlockError error;
        if (assets::find_packed(file.data(), file.size(), "file", packed, error))
            state.SkipWithError("found");
        benchmark::DoNotOptimize(error);
    }
    report(state, file.size());
}
void find_packed_in_noise(benchmark::State& state) { find_packed_in(state, Filler::noise); }
BENCHMARK(find_packed_in_noise)->RangeMultiplier(8)->Range(smallest, largest)->Unit(benchmark::kMillisecond);
void find_packed_in_stray_magic(benchmark::State& state) { find_packed_in(state, Filler::packed_magic); }
BENCHMARK(find_packed_in_stray_magic)
    ->RangeMultiplier(8)
    ->Range(smallest, largest)
    ->Unit(benchmark::kMillisecond);

// What the player and the capture tool do with --advert FILE once it is in
// memory: the plain block, else the packed form. Noise alone costs both
// searches; stray copies of both magics cost the most.
void read_advert_in(benchmark::State& state, Filler filler) {
    const Bytes file = program_of_size(std::size_t(state.range(0)), filler, false);
    for (auto _ : state) {
        advert::Block block;
        std::string error;
        if (advert::read_advert(file.data(), file.size(), "file", block, error)) state.SkipWithError("read");
        benchmark::DoNotOptimize(error);
    }
    report(state, file.size());
}
void read_advert_in_noise(benchmark::State& state) { read_advert_in(state, Filler::noise); }
BENCHMARK(read_advert_in_noise)->RangeMultiplier(8)->Range(smallest, largest)->Unit(benchmark::kMillisecond);
void read_advert_in_stray_magic(benchmark::State& state) { read_advert_in(state, Filler::magic); }
BENCHMARK(read_advert_in_stray_magic)
    ->RangeMultiplier(8)
    ->Range(smallest, largest)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
