// Sharp scaling on the processor: how the modelled PC's screen is shown at
// any size, by the desktop window on hosts whose only renderer is a
// software rasteriser and by the web page in a box no whole multiple fits.
// The same picture as a nearest-neighbour blow-up to the next whole
// multiple of 320 x 200 filtered down to size, computed straight into the
// output's pixels. Each axis needs at most two source pixels per output
// pixel, so each source row is scaled across once, from its colour indices
// through the palette, and each output row is then a copy of one such row
// or a blend of two. Free of any window system.
//
// This runs 70 times a second for as long as the intro plays, so it is
// written for a small footprint. Writing the window's pixels is what costs
// (the window system reads them after every frame), and most of the
// picture stays the same from one frame to the next: only the cache lines
// of output whose source pixels changed are written. The rows scaled
// across live in two small buffers that stay in the processor's cache, a
// whole-multiple axis is plain repetition, and the only arithmetic per
// output pixel is in the few rows where two source rows meet.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/platform.hpp"

namespace virtual_pc {

// Output pixel o of an axis is source pixel `first`, blended with the next
// one by weight/256.
struct Tap {
    int first;
    int weight;
};

// Linear filtering of the whole-multiple blow-up, sampled at the centre of
// each output pixel, as a graphics card does it: `length` taps into `taps`.
inline void sharp_taps(int source, int length, Tap* taps) {
    const int multiple = (length + source - 1) / source;
    const std::int64_t blown_up = std::int64_t(source) * (multiple < 1 ? 1 : multiple);
    for (int o = 0; o < length; ++o) {
        // Position in the blow-up in 1/256 of a pixel, from pixel centres.
        std::int64_t u = ((2 * std::int64_t(o) + 1) * blown_up * 256 / length - 256) / 2;
        if (u < 0) u = 0;
        if (u > (blown_up - 1) * 256) u = (blown_up - 1) * 256;
        const std::int64_t texel = u / 256;
        const std::int64_t next = texel + 1 < blown_up ? texel + 1 : texel;
        const int first = int(texel / (blown_up / source));
        const int second = int(next / (blown_up / source));
        taps[o] = {first, second == first ? 0 : int(u % 256)};
    }
}

inline std::vector<Tap> sharp_taps(int source, int length) {
    std::vector<Tap> taps(std::size_t(length > 0 ? length : 0));
    sharp_taps(source, length, taps.data());
    return taps;
}

inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight) {
    const std::uint32_t keep = std::uint32_t(256 - weight);
    const std::uint32_t take = std::uint32_t(weight);
    const std::uint32_t red_blue = ((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * take) >> 8 & 0x00FF00FFu;
    const std::uint32_t green = ((a & 0x0000FF00u) * keep + (b & 0x0000FF00u) * take) >> 8 & 0x0000FF00u;
    return 0xFF000000u | red_blue | green;
}

#if defined(__SSE2__)
// Four pixels of blend(a, b, weight) at a time, exactly, with keep and take
// 256 - weight and weight in every 16-bit lane: each channel widened to 16
// bits, where a * (256 - w) + b * w still fits unsigned, then shifted back
// down.
inline __m128i blend_four(const std::uint32_t* a, const std::uint32_t* b, __m128i keep, __m128i take) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i lower = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(upper, zero), keep),
                                                     _mm_mullo_epi16(_mm_unpacklo_epi8(lower, zero), take)),
                                       8);
    const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(upper, zero), keep),
                                                      _mm_mullo_epi16(_mm_unpackhi_epi8(lower, zero), take)),
                                        8);
    return _mm_or_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(int(0xFF000000u)));
}
#endif

// `count` pixels of `out` as blend(a[i], b[i], weight), exactly; with SSE2
// four at a time.
inline void blend_pixels(const std::uint32_t* a, const std::uint32_t* b, int weight, std::uint32_t* out,
                         int count) {
    int i = 0;
#if defined(__SSE2__)
    for (; i < count && (reinterpret_cast<std::uintptr_t>(out + i) & 15); ++i)
        out[i] = blend(a[i], b[i], weight);
    const __m128i keep = _mm_set1_epi16(short(256 - weight));
    const __m128i take = _mm_set1_epi16(short(weight));
    for (; i + 4 <= count; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), blend_four(a + i, b + i, keep, take));
#endif
    for (; i < count; ++i) out[i] = blend(a[i], b[i], weight);
}

inline void copy_pixels(const std::uint32_t* from, std::uint32_t* out, int count) {
    int i = 0;
#if defined(__SSE2__)
    for (; i < count && (reinterpret_cast<std::uintptr_t>(out + i) & 15); ++i) out[i] = from[i];
    for (; i + 4 <= count; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
#endif
    for (; i < count; ++i) out[i] = from[i];
}

class SharpScaler {
   public:
    // The picture's size in output pixels.
    void resize(int width, int height) {
        if (width == width_ && height == height_) return;
        width_ = width > 0 ? width : 0;
        height_ = height > 0 ? height : 0;
        whole_ = width_ % platform::screen_width == 0 ? width_ / platform::screen_width : 0;
        down_ = sharp_taps(platform::screen_height, height_);
        const std::vector<Tap> across = sharp_taps(platform::screen_width, width_);
        // Across, runs of one tap: a pure source pixel repeated, or the
        // same blend of two neighbours.
        spans_.clear();
        for (const Tap tap : across) {
            if (!spans_.empty() && spans_.back().first == tap.first && spans_.back().weight == tap.weight)
                ++spans_.back().count;
            else
                spans_.push_back({tap.first, tap.weight, 1});
        }
        // Output rows in chunks of up to one cache line, each made of
        // source pixels within two neighbouring words of a row's bits.
        chunks_.clear();
        for (int begin = 0, end = 0; begin < width_; begin = end) {
            const int first = across[std::size_t(begin)].first;
            const auto last_of = [&](int o) {
                const Tap tap = across[std::size_t(o)];
                return tap.first + (tap.weight ? 1 : 0);
            };
            end = begin + 1;
            while (end < width_ && end - begin < chunk_pixels && last_of(end) / 64 <= first / 64 + 1) ++end;
            chunks_.push_back(chunk_of(begin, end, first, last_of(end - 1)));
        }
        dirty_.assign(std::size_t(platform::screen_height) * std::size_t(chunk_words()), 0);
        for (auto& row : rows_) row.assign(std::size_t(width_), 0);
        everything_ = true;
    }

    // 320 x 200 colour indices, each looked up in `colours` (256 words of
    // 0xAARRGGBB), into `out`, `pitch` bytes a row. `out` is taken to hold
    // what the last call put there, and only what changes is written,
    // unless `everything` (a new or lost output).
    void scale(const std::uint8_t* indices, const std::uint32_t* colours, std::uint8_t* out, int pitch,
               bool everything) {
        find_changes(indices, colours, everything || everything_);
        everything_ = false;
        row_of_[0] = row_of_[1] = -1;
        // Which chunks changed, for each source row once: the output rows
        // then only merge the bits of the one or two rows they are made of.
        const int words = chunk_words();
        for (int y = 0; y < platform::screen_height; ++y) {
            const RowBits& changed = changed_[std::size_t(y)];
            std::uint64_t* dirty = dirty_.data() + std::size_t(y) * std::size_t(words);
            std::fill(dirty, dirty + words, 0);
            if (changed.none()) continue;
            for (std::size_t c = 0; c < chunks_.size(); ++c)
                if (changed.any(chunks_[c])) dirty[c / 64] |= std::uint64_t(1) << (c % 64);
        }
        for (int y = 0; y < height_; ++y) {
            const Tap tap = down_[std::size_t(y)];
            const std::uint64_t* upper_dirty = dirty_.data() + std::size_t(tap.first) * std::size_t(words);
            const std::uint64_t* lower_dirty = tap.weight ? upper_dirty + words : nullptr;
            auto* line = reinterpret_cast<std::uint32_t*>(out + std::size_t(y) * std::size_t(pitch));
            const std::uint32_t* upper = nullptr;
            const std::uint32_t* lower = nullptr;
            for (int w = 0; w < words; ++w) {
                std::uint64_t bits = upper_dirty[w] | (lower_dirty ? lower_dirty[w] : 0);
                // Runs of chunks that changed, each written in one go.
                while (bits) {
                    const int start = std::countr_zero(bits);
                    const int length = std::countr_one(bits >> start);
                    bits = start + length < 64 ? bits & (~std::uint64_t(0) << (start + length)) : 0;
                    if (!upper) {
                        upper = across(tap.first);
                        if (tap.weight) lower = across(tap.first + 1);
                    }
                    const int begin = chunks_[std::size_t(w * 64 + start)].begin;
                    const int end = chunks_[std::size_t(w * 64 + start + length - 1)].end;
                    if (lower)
                        blend_pixels(upper + begin, lower + begin, tap.weight, line + begin, end - begin);
                    else
                        copy_pixels(upper + begin, line + begin, end - begin);
                }
            }
        }
#if defined(__SSE2__)
        // The window system reads the pixels next: the stores that went
        // round the cache must have landed.
        _mm_sfence();
#endif
    }

   private:
    // Output rows are written in chunks of one cache line.
    static constexpr int chunk_pixels = 16;
    static constexpr int row_words = (platform::screen_width + 63) / 64;

    // Output pixels begin to end of a row, and the source pixels they are
    // made of as bits of words `word` and `word` + 1 of a row's bits.
    struct Chunk {
        int begin;
        int end;
        int word;
        std::uint64_t bits[2];
    };

    // A set of source pixels of one row, one bit each, and a word always
    // empty after them for the chunks at the right edge.
    struct RowBits {
        std::uint64_t words[row_words + 1];
        bool none() const {
            std::uint64_t any = 0;
            for (const std::uint64_t word : words) any |= word;
            return any == 0;
        }
        bool any(const Chunk& chunk) const {
            return ((words[chunk.word] & chunk.bits[0]) | (words[chunk.word + 1] & chunk.bits[1])) != 0;
        }
    };

    int chunk_words() const { return int(chunks_.size() + 63) / 64; }

    static Chunk chunk_of(int begin, int end, int first, int last) {
        Chunk chunk{begin, end, first / 64, {0, 0}};
        for (int x = first; x <= last && x < platform::screen_width; ++x)
            chunk.bits[x / 64 - chunk.word] |= std::uint64_t(1) << (x % 64);
        return chunk;
    }

    struct Span {
        int first;
        int weight;
        int count;
    };

    // Which source pixels show another colour than the output does: a new
    // colour index, or an index whose palette entry changed. The intro
    // changes the palette only now and then, so mostly the indices alone
    // tell, sixteen at a time.
    void find_changes(const std::uint8_t* indices, const std::uint32_t* colours, bool everything) {
        static_assert(platform::screen_width % 64 == 0);
        bool recoloured[256];
        bool any_recoloured = false;
        for (int i = 0; i < 256; ++i) {
            recoloured[i] = colours[i] != colours_shown_[i];
            any_recoloured |= recoloured[i];
            colours_shown_[i] = colours[i];
        }
        for (int y = 0; y < platform::screen_height; ++y) {
            std::uint8_t* shown = indices_shown_.data() + y * platform::screen_width;
            const std::uint8_t* in = indices + y * platform::screen_width;
            RowBits& changed = changed_[std::size_t(y)];
            for (int w = 0; w < row_words; ++w) {
                const std::uint8_t* now = in + w * 64;
                const std::uint8_t* was = shown + w * 64;
                std::uint64_t bits = 0;
#if defined(__SSE2__)
                for (int i = 0; i < 64; i += 16) {
                    const __m128i same =
                        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(now + i)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(was + i)));
                    bits |= std::uint64_t(~_mm_movemask_epi8(same) & 0xFFFF) << i;
                }
#else
                for (int i = 0; i < 64; ++i) bits |= std::uint64_t(now[i] != was[i]) << i;
#endif
                if (any_recoloured)
                    for (int i = 0; i < 64; ++i) bits |= std::uint64_t(recoloured[now[i]]) << i;
                changed.words[w] = everything ? ~std::uint64_t(0) : bits;
            }
            std::memcpy(shown, in, platform::screen_width);
        }
        indices_ = indices;
        colours_ = colours;
    }

    // Source row y scaled across. Output rows ask for source rows in order,
    // a row and the one below it at a time, so even and odd rows each keep
    // a buffer and every source row is scaled at most once a frame.
    const std::uint32_t* across(int y) {
        std::uint32_t* row = rows_[y & 1].data();
        if (row_of_[y & 1] == y) return row;
        row_of_[y & 1] = y;
        const std::uint8_t* in = indices_ + y * platform::screen_width;
        const std::uint32_t* colours = colours_;
        switch (whole_) {
            case 1: repeat<1>(in, colours, row); return row;
            case 2: repeat<2>(in, colours, row); return row;
            case 3: repeat<3>(in, colours, row); return row;
            case 4: repeat<4>(in, colours, row); return row;
            case 5: repeat<5>(in, colours, row); return row;
            case 6: repeat<6>(in, colours, row); return row;
            default: break;
        }
        std::uint32_t line[platform::screen_width];
        for (int x = 0; x < platform::screen_width; ++x) line[x] = colours[in[x]];
        if (whole_) {
            for (int x = 0; x < platform::screen_width; ++x)
                for (int i = 0; i < whole_; ++i) *row++ = line[x];
            return rows_[y & 1].data();
        }
        for (const Span& span : spans_) {
            const std::uint32_t colour =
                span.weight ? blend(line[span.first], line[span.first + 1], span.weight) : line[span.first];
            for (int i = 0; i < span.count; ++i) *row++ = colour;
        }
        return rows_[y & 1].data();
    }

    // A whole multiple across, for the common ones: with the count known,
    // each source pixel is one look-up and so many stores.
    template <int times>
    static void repeat(const std::uint8_t* in, const std::uint32_t* colours, std::uint32_t* row) {
        for (int x = 0; x < platform::screen_width; ++x, row += times) {
            const std::uint32_t colour = colours[in[x]];
            for (int i = 0; i < times; ++i) row[i] = colour;
        }
    }

    int width_ = -1;
    int height_ = -1;
    int whole_ = 0;
    bool everything_ = true;
    std::vector<Tap> down_;
    std::vector<Span> spans_;
    std::vector<Chunk> chunks_;
    std::vector<std::uint64_t> dirty_;
    std::vector<std::uint32_t> rows_[2];
    int row_of_[2] = {-1, -1};
    // The colour indices and palette the output was last written from.
    std::vector<std::uint8_t> indices_shown_ =
        std::vector<std::uint8_t>(platform::screen_width * platform::screen_height);
    std::uint32_t colours_shown_[256] = {};
    const std::uint8_t* indices_ = nullptr;
    const std::uint32_t* colours_ = nullptr;
    std::vector<RowBits> changed_ = std::vector<RowBits>(platform::screen_height, RowBits{});
};

}  // namespace virtual_pc
