/* The DOS stand-in as a flat binary from 0000:7C00, where the BIOS loads
   the boot sector. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x7C00;
    .text : { *(.text) }
    /DISCARD/ : { *(.note*) *(.comment) *(.data) *(.bss) }
}
