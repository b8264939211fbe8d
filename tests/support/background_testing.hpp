// What the background tests share: work buffers of exactly their allocation
// size whose forbidden bytes cannot be read unnoticed, patterns in which
// every pixel differs from its neighbours, and a comparison that names the
// first differing pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define BACKGROUND_TESTING_POISON(address, size) __asan_poison_memory_region((address), (size))
#define BACKGROUND_TESTING_UNPOISON(address, size) __asan_unpoison_memory_region((address), (size))
#else
#define BACKGROUND_TESTING_POISON(address, size) ((void)(address), (void)(size))
#define BACKGROUND_TESTING_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace background_testing {

inline constexpr int width = 320;
inline constexpr std::size_t mosaic_bytes = 64000;
inline constexpr std::size_t row_wave_bytes = 64000;
inline constexpr std::size_t column_wave_bytes = 80000;
inline constexpr std::size_t frame_bytes = 80000;
inline constexpr std::size_t text_layer_bytes = 80000;
inline constexpr std::size_t picture_bytes = 32000;

// A pattern in which every byte differs from its left, right, upper and
// lower neighbours, and from the bytes one row and one pixel away, so that
// a pass reading one pixel or one row off shows. seed sets it apart from
// the pattern of another buffer.
inline std::uint8_t pattern_byte(std::size_t offset, int seed) {
    const std::size_t x = offset % width;
    const std::size_t y = offset / width;
    return std::uint8_t(x * 7 + y * 61 + std::size_t(seed) * 101);
}

// A heap block of exactly one allocation's size, so that the sanitizer
// catches a pass reading past its end. Ranges a pass must not read can be
// poisoned as well; the sanitizer then reports any read of them.
class WorkBuffer {
   public:
    WorkBuffer(std::size_t size, int seed) : bytes_(size) { fill(seed); }
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;
    ~WorkBuffer() { allow_reads(); }

    void fill(int seed) {
        for (std::size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = pattern_byte(i, seed);
    }

    // Bytes from..to-1 may not be read (nor written) until allow_reads.
    void forbid(std::size_t from, std::size_t to) {
        BACKGROUND_TESTING_POISON(bytes_.data() + from, to - from);
        forbidden_.emplace_back(from, to);
    }
    void allow_reads() {
        for (const auto& [from, to] : forbidden_)
            BACKGROUND_TESTING_UNPOISON(bytes_.data() + from, to - from);
        forbidden_.clear();
    }

    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    std::uint8_t operator[](std::size_t offset) const { return bytes_[offset]; }
    std::uint8_t at(int x, int y) const { return bytes_[std::size_t(y) * width + std::size_t(x)]; }
    std::vector<std::uint8_t> copy() const { return bytes_; }

   private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::pair<std::size_t, std::size_t>> forbidden_;
};

// Compares bytes first..last-1 of two buffers laid out in rows of 320,
// skipping the pixels `compared` turns down, and names the first pixel
// that differs.
inline ::testing::AssertionResult same_pixels(
    const std::uint8_t* expected, const std::uint8_t* actual, std::size_t first, std::size_t last,
    const std::function<bool(int x, int y)>& compared = [](int, int) { return true; }) {
    for (std::size_t i = first; i < last; ++i) {
        const int x = int(i % width);
        const int y = int(i / width);
        if (!compared(x, y) || expected[i] == actual[i]) continue;
        return ::testing::AssertionFailure()
               << "first difference at x " << x << ", y " << y << " (offset " << i << "): expected "
               << int(expected[i]) << ", got " << int(actual[i]);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace background_testing
