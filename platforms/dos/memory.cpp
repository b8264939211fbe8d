// The block copies the compiler calls for, 32 bits at a time. They use the
// 32-bit forms of the string instructions (address size prefix: ESI, EDI and
// ECX), so that they reach every buffer, also those past the first 64 KB.
#include <cstddef>
#include <cstdint>

extern "C" {

void* memcpy(void* destination, const void* source, std::size_t size) {
    void* d = destination;
    const void* s = source;
    std::size_t dwords = size >> 2;
    std::size_t bytes = size & 3;
    asm volatile(
        "addr32 rep movsl\n\t"
        "movl %[bytes], %%ecx\n\t"
        "addr32 rep movsb"
        : "+D"(d), "+S"(s), "+c"(dwords)
        : [bytes] "r"(bytes)
        : "memory");
    return destination;
}

void* memset(void* destination, int value, std::size_t size) {
    void* d = destination;
    const std::uint32_t byte = std::uint8_t(value);
    std::size_t dwords = size >> 2;
    std::size_t bytes = size & 3;
    asm volatile(
        "addr32 rep stosl\n\t"
        "movl %[bytes], %%ecx\n\t"
        "addr32 rep stosb"
        : "+D"(d), "+c"(dwords)
        : "a"(byte * 0x01010101u), [bytes] "r"(bytes)
        : "memory");
    return destination;
}

// Overlapping copies go backwards when the destination lies above the source.
void* memmove(void* destination, const void* source, std::size_t size) {
    const std::uint32_t d = reinterpret_cast<std::uint32_t>(destination);
    const std::uint32_t s = reinterpret_cast<std::uint32_t>(source);
    if (d <= s || d - s >= size) return memcpy(destination, source, size);
    void* last_d = static_cast<std::uint8_t*>(destination) + size - 1;
    const void* last_s = static_cast<const std::uint8_t*>(source) + size - 1;
    asm volatile(
        "std\n\t"
        "addr32 rep movsb\n\t"
        "cld"
        : "+D"(last_d), "+S"(last_s), "+c"(size)
        :
        : "memory");
    return destination;
}

}  // extern "C"
