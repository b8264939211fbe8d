// Entry of the .COM program. DOS enters at offset 100h with CS = DS = ES = SS
// on the program segment prefix and SP near the top of the first 64 KB.
// The compiled code is 32-bit code in a real-mode segment: it addresses
// with 32-bit offsets from DS, which a 386 allows past 64 KB only once the
// segment limits have been opened to 4 GB in protected mode.

// Word 2 of the program segment prefix: the segment just past the block DOS
// gave the program.
    .equ block_end_segment, 0x02

    .code16
    .section .startup, "ax"
    .globl _start
_start:
    // DOS loads a .COM into the largest free block even when that is shorter
    // than 64 KB, and may still put SP near FFFEh, past the block's end.
    // Before anything past the loaded image is touched (the stack, the BSS,
    // the buffers), the block must hold what the program needs; this takes
    // no stack at all.
    movw %cs, %ax
    addw dos_needed_paragraphs, %ax
    jc too_little_memory
    cmpw block_end_segment, %ax
    ja too_little_memory

    cld
    // The compiled code addresses the stack through ESP and EBP.
    movzwl %sp, %esp
    xorl %ebp, %ebp

    // DOS does not clear what lies past the loaded image.
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb

    // Under a memory manager the CPU runs DOS in virtual-8086 mode, where
    // the limits cannot be changed (and 32-bit offsets past 64 KB fault).
    smsw %ax
    testb $1, %al
    jnz in_virtual_8086_mode

    call open_segment_limits
    // The advert block, packed at the end of the file, into the room behind it.
    calll unpack_advert
    calll _ZN7control8start_upEv
    // start_up ends the process itself; should it ever return:
    movw $0x4C00, %ax
    int $0x21

// The text mode is still on: print the failure message and end. The stack
// goes where it is certainly inside the block, below the image, over the
// command tail that the intro never reads.
too_little_memory:
    movw $0x100, %sp
    movw dos_failure_message, %dx
    movb $0x09, %ah
    int $0x21
    movb dos_failure_exit_code, %al
    movb $0x4C, %ah
    int $0x21

in_virtual_8086_mode:
    movw $no_real_mode_message, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21

// Big real mode: load DS, ES, FS, GS and SS once in protected mode from a
// flat 4 GB descriptor, go back to real mode and reload the segment values.
// A real-mode segment load changes only the base, so the 4 GB limits stay.
// SS needs them as much as DS: the compiled code also addresses the buffers
// through EBP, which goes through SS. Returns with interrupts off.
open_segment_limits:
    cli
    movw %ds, %ax
    movzwl %ax, %eax
    shll $4, %eax
    addl $flat_gdt, %eax
    movl %eax, flat_gdt_base
    lgdtl flat_gdt_pointer
    movl %cr0, %eax
    orb $1, %al
    movl %eax, %cr0
    jmp 1f
    // No stack until SS is a real-mode segment again.
1:  movw $8, %bx
    movw %bx, %ds
    movw %bx, %es
    movw %bx, %fs
    movw %bx, %gs
    movw %bx, %ss
    andb $0xFE, %al
    movl %eax, %cr0
    jmp 2f
2:  movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %fs
    movw %ax, %gs
    movw %ax, %ss
    ret

// The limits stay open only until something else passes through protected
// mode. A BIOS block move (INT 15h, AH=87h), which disk caches and XMS
// drivers make even from the timer interrupt, comes back to real mode with
// 64 KB limits on DS, ES and SS, and the next 32-bit offset past 64 KB
// faults. So the program works with interrupts off and lets them in only
// where it touches nothing past 64 KB: once a frame, and inside BIOS and
// DOS calls; after each it comes here, which opens the limits again and
// leaves interrupts off. For the compiled code: extern "C", keeps EBX.
    .globl reopen_segment_limits
reopen_segment_limits:
    cli
    pushl %ebx
    call open_segment_limits
    popl %ebx
    retl

    .section .data
    .balign 8
flat_gdt:
    .quad 0
    // data, base 0, limit FFFFFh pages (4 GB), present, ring 0, writable,
    // 16-bit (so that as SS, pushes and pops still move SP, not ESP)
    .word 0xFFFF, 0x0000
    .byte 0x00, 0x92, 0x8F, 0x00
flat_gdt_end:
flat_gdt_pointer:
    .word flat_gdt_end - flat_gdt - 1
flat_gdt_base:
    .long 0

no_real_mode_message:
    .ascii "PHOSPHOR needs a 386 in real mode: remove the memory manager (EMM386) and retry.\r\n$"

    .section .note.GNU-stack, "", @progbits
