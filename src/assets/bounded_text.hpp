// A line of text built into a fixed buffer, cut to fit and always
// terminated, without a heap: the one-line faults of the advert block's and
// its rules' checks, and the benchmark's result line. A line without a
// buffer (size 0) writes nothing and spends next to no time on it: a search
// that has already kept a fault checks later candidates without putting
// theirs into words.
#pragma once

#include <cstddef>
#include <cstdint>

namespace assets {

class BoundedText {
   public:
    BoundedText(char* out, std::size_t size) : out_(out), size_(size) {
        if (size_ > 0) out_[0] = '\0';
    }
    // Not inlined: a line is built of many calls, and the DOS program,
    // which has a line for each fault of its advert, must stay small.
    [[gnu::noinline]] BoundedText& put(char c) {
        if (length_ + 1 < size_) {
            out_[length_++] = c;
            out_[length_] = '\0';
        }
        return *this;
    }
    [[gnu::noinline]] BoundedText& text(const char* s) {
        while (*s != '\0' && length_ + 1 < size_) put(*s++);
        return *this;
    }
    // In decimal, most significant digit first: any count or place a text
    // can have (32 bits on the 16-bit and web targets, 64 on the host).
    [[gnu::noinline]] BoundedText& number(std::size_t value) {
        if (length_ + 1 >= size_) return *this;
        char digits[20];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0) put(digits[--count]);
        return *this;
    }
    // All eight hex digits, in capitals.
    [[gnu::noinline]] BoundedText& hex(std::uint32_t value) {
        for (int shift = 28; shift >= 0 && length_ + 1 < size_; shift -= 4)
            put("0123456789ABCDEF"[(value >> shift) & 15]);
        return *this;
    }
    std::size_t length() const { return length_; }

   private:
    char* out_;
    std::size_t size_;
    std::size_t length_ = 0;
};

}  // namespace assets
