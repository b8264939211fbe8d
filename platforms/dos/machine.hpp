// The DOS machine itself, as the platform's services reach it: BIOS and DOS
// interrupts, I/O ports and segments. The program runs with DS = ES = SS on
// its own segment and flat 4 GB limits, so any real-mode address is a 32-bit
// offset from DS.
#pragma once

#include <cstdint>

#include "platform/pc.hpp"

// start.S: opens the limits again after interrupts may have closed them, and
// leaves interrupts off.
extern "C" void reopen_segment_limits();

namespace dos {

inline std::uint16_t data_segment() {
    std::uint16_t segment;
    asm volatile("movw %%ds, %0" : "=r"(segment));
    return segment;
}

// The first byte of a real-mode segment, as a pointer the core can use.
// Segments below DS wrap around 4 GB, which the flat limit allows.
inline std::uint8_t* segment_pointer(std::uint16_t segment) {
    const std::uint32_t offset = (std::uint32_t(segment) - data_segment()) * 16u;
    return reinterpret_cast<std::uint8_t*>(offset);
}

// A pointer as segment and 16-bit offset, for the DOS calls that take DS:DX.
struct FarAddress {
    std::uint16_t segment;
    std::uint16_t offset;
};

inline FarAddress far_address(const void* pointer) {
    const std::uint32_t flat = reinterpret_cast<std::uint32_t>(pointer);
    return {std::uint16_t(data_segment() + (flat >> 4)), std::uint16_t(flat & 15u)};
}

inline void out8(std::uint16_t port, std::uint8_t value) {
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

inline std::uint8_t in8(std::uint16_t port) {
    std::uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

// Registers of an interrupt call, in and out.
struct Registers {
    std::uint16_t ax;
    std::uint16_t bx;
    std::uint16_t cx;
    std::uint16_t dx;
    bool carry;
};

// INT 10h or INT 21h with DS set to `ds` for the call. Some BIOSes do not
// keep BP, SI, DI or the upper halves of the 32-bit registers.
template <std::uint8_t vector>
inline Registers interrupt(Registers in, std::uint16_t ds) {
    std::uint32_t ax = in.ax, bx = in.bx, cx = in.cx, dx = in.dx, di = ds;
    std::uint8_t carry;
    asm volatile(
        "pushl %%ebp\n\t"
        "pushw %%ds\n\t"
        "movw %%di, %%ds\n\t"
        "int %[vector]\n\t"
        "popw %%ds\n\t"
        "popl %%ebp\n\t"
        "movl %%ebx, %%edi\n\t"
        "setc %%bl\n\t"
        : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+D"(di)
        : [vector] "i"(vector)
        : "esi", "memory", "cc");
    carry = std::uint8_t(bx);
    // The BIOS or DOS may have let interrupts in, or passed through
    // protected mode itself.
    reopen_segment_limits();
    return {std::uint16_t(ax), std::uint16_t(di), std::uint16_t(cx), std::uint16_t(dx), carry != 0};
}

inline Registers interrupt_10h(Registers in) { return interrupt<0x10>(in, data_segment()); }
inline Registers interrupt_21h(Registers in, std::uint16_t ds) { return interrupt<0x21>(in, ds); }
inline Registers interrupt_21h(Registers in) { return interrupt<0x21>(in, data_segment()); }

// Interrupts wait while the program works, because any of them may close the
// limits (start.S). Here those that waited run, and the limits are opened
// again; `wait` runs meanwhile and must touch nothing past the first 64 KB.
template <typename Wait>
inline void let_interrupts_in(Wait wait) {
    // STI takes effect after the next instruction, so there is at least one.
    asm volatile("sti\n\tnop" ::: "memory");
    wait();
    reopen_segment_limits();
}
inline void let_interrupts_in() {
    let_interrupts_in([] {});
}

// The VGA DAC: entry index to 3C8h, then red, green and blue of each entry
// in turn to 3C9h.
inline void send_to_dac(const std::uint8_t* rgb, int bytes) {
    out8(platform::pc::dac_write_index_port, 0);
    for (int i = 0; i < bytes; ++i) out8(platform::pc::dac_data_port, rgb[i]);
}

// Creates (or empties) a file and writes the bytes to it; false when DOS
// refuses. The name ends with a zero byte.
inline bool write_file(const char* name, const void* bytes, std::uint16_t size) {
    const FarAddress name_address = far_address(name);
    const Registers created = interrupt_21h({0x3C00, 0, 0, name_address.offset, false}, name_address.segment);
    if (created.carry) return false;
    const FarAddress data_address = far_address(bytes);
    const Registers written =
        interrupt_21h({0x4000, created.ax, size, data_address.offset, false}, data_address.segment);
    const Registers closed = interrupt_21h({0x3E00, created.ax, 0, 0, false});
    return !written.carry && written.ax == size && !closed.carry;
}

// The BIOS timer count at 0040:006C, 18.2 ticks a second.
inline std::uint32_t bios_timer_ticks() {
    std::uint32_t ticks;
    asm volatile(
        "pushw %%fs\n\t"
        "movw $0x40, %%ax\n\t"
        "movw %%ax, %%fs\n\t"
        "movl %%fs:0x6C, %%eax\n\t"
        "popw %%fs"
        : "=a"(ticks)
        :
        : "memory");
    return ticks;
}

}  // namespace dos
