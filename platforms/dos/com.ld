/* A DOS .COM program: one segment, loaded at offset 100h after the program
   segment prefix, entered at its first byte with CS = DS = ES = SS. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .startup : { KEEP(*(.startup)) }
    .text : { *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : {
        *(.data .data.*)
        /* The start-up code runs no constructors, so there must be none. */
        __constructors_start = .;
        KEEP(*(.init_array .init_array.* .ctors .ctors.* .preinit_array))
        __constructors_end = .;
        /* The file ends here, on a paragraph, where the room begins. */
        . = ALIGN(16);
    }
    __image_end = .;
    /* The packed advert block is appended to the file and so loads at the
       start of this room, which is large enough to unpack any block in
       place (platforms/dos/advert.cpp); the BSS clear leaves it alone. */
    .advert_room (NOLOAD) : { KEEP(*(.advert_room)) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    __program_end = .;
    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors*) }
}

ASSERT(ADDR(.advert_room) == __image_end, "the advert room must begin where the file ends")
ASSERT(__constructors_end == __constructors_start,
       "the program has global constructors, which the DOS start-up code never runs")
/* DOS puts the stack at the top of the first 64 KB; leave it 4 KB. */
ASSERT(__program_end <= 0xF000, "the program no longer fits one 64 KB segment beside its stack")
