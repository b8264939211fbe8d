// A stand-in for DOS under Bochs, for the tests only: a boot floppy whose
// first sectors hold this code and whose next ones hold a .COM program.
// It loads the program at 1000:0100 behind a program segment prefix, serves
// the few DOS calls the intro makes, and reports everything on Bochs' debug
// port E9h, which Bochs copies to its standard output. Run by run.py, with
// settings it writes into the boot sector: the top of the program's memory,
// a hostile timer (a BIOS block move every tick) and a virtual-8086 monitor.
//
// What Bochs writes there also holds its own messages and the terminal
// display's escape sequences, which may come between any two of our bytes.
// Those are 7-bit, so every byte of ours goes out as two bytes with the top
// bit set: A0h + high nibble, then B0h + low nibble. The decoded bytes are
// records: a tag, a 16-bit length (low byte first) and that many bytes.
//   'T' text for standard output (INT 21h 09h, without the '$')
//   'N' the name of a file created (3Ch)     'W' bytes written to it (40h)
//   'X' the exit code (4Ch, or 0 for INT 20h and a return from the program),
//       after 'B': the block moves the hostile timer made (32 bits)
//   'F' a fault: vector, then the faulting IP and CS
//   'U' a DOS call this stand-in does not know: AX
//   'E' the floppy could not be read
// After 'X', 'F', 'U' or 'E' it asks Bochs to end, through port 8900h.

    .code16
    .equ psp_segment, 0x1000
    // Sectors of the .COM program loaded: a full 60 KB, whatever its size
    // (the linker keeps it below F000h with its stack).
    .equ program_sectors, 120
    .equ debug_port, 0xE9
    .equ shutdown_port, 0x8900

    .text
    .globl _start
_start:
    // The BIOS enters at 0000:7C00 or 07C0:0000 with DL the boot drive.
    cli
    xorw %ax, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movw $0x7C00, %sp
    ljmp $0, $1f
1:  sti
    cld
    movb %dl, boot_drive
    // The rest of this stand-in, then the program.
    movw $1, %ax
    movw $stub_sectors - 1, %cx
    movw $0x7E00, %bx
    call read_sectors
    movw $psp_segment, %dx
    movw %dx, %es
    movw $stub_sectors, %ax
    movw $program_sectors, %cx
    movw $0x100, %bx
    call read_sectors
    jmp start_program

// CX sectors from AX on (counted from 0) to ES:BX, one at a time: 18
// sectors a track, 2 heads. None crosses a 64 KB boundary, as the DMA needs.
read_sectors:
    pushw %ax
    pushw %cx
    xorw %dx, %dx
    movw $18, %si
    divw %si
    movb %dl, %cl
    incb %cl
    xorw %dx, %dx
    movw $2, %si
    divw %si
    movb %al, %ch
    movb %dl, %dh
    movb boot_drive, %dl
    movw $0x0201, %ax
    int $0x13
    jc disk_error
    popw %cx
    popw %ax
    incw %ax
    addw $512, %bx
    loop read_sectors
    ret

disk_error:
    movb $'E', %al
    xorw %cx, %cx
    call record_header
    jmp shut_down

// Sends AL as two bytes with the top bit set.
send_byte:
    pushw %ax
    pushw %dx
    movw $debug_port, %dx
    movb %al, %ah
    shrb $4, %al
    orb $0xA0, %al
    outb %al, %dx
    movb %ah, %al
    andb $0x0F, %al
    orb $0xB0, %al
    outb %al, %dx
    popw %dx
    popw %ax
    ret

// A record's tag (AL) and length (CX).
record_header:
    call send_byte
    movb %cl, %al
    call send_byte
    movb %ch, %al
    call send_byte
    ret

// Asks Bochs to end (its shutdown port takes the word "Shutdown").
shut_down:
    xorw %ax, %ax
    movw %ax, %ds
    movw $shutdown_word, %si
    movw $shutdown_port, %dx
1:  lodsb
    testb %al, %al
    jz 2f
    outb %al, %dx
    jmp 1b
2:  cli
    hlt
    jmp 2b

boot_drive:
    .byte 0
shutdown_word:
    .asciz "Shutdown"

// What run.py writes into the image before a run, at fixed places.
    .org 0x1E0
config_top:
    .word 0             // segment past the program's memory; 0: all the BIOS reports
config_flags:
    .byte 0             // bit 0: the hostile timer; bit 1: virtual-8086 mode
config_tail:
    .byte 0             // command tail: its length, then up to 16 characters
    .space 16
    .org 0x1FE
    .word 0xAA55

// ---- From here on, loaded by the boot sector ---------------------------

start_program:
    movw config_top, %ax
    testw %ax, %ax
    jnz 1f
    int $0x12               // conventional memory in KB
    shlw $6, %ax
1:  movw %ax, memory_top
    movw %ax, next_free     // the program's block holds it all until it shrinks it

    // The program segment prefix: INT 20h at 0, the top of memory at 2, the
    // command tail at 80h ending in CR.
    movw $psp_segment, %ax
    movw %ax, %es
    xorw %di, %di
    movw $128, %cx
    xorw %ax, %ax
    rep stosw
    movw $0x20CD, %es:0
    movw memory_top, %ax
    movw %ax, %es:2
    movw $config_tail, %si
    movw $0x80, %di
    movzbw config_tail, %cx
    incw %cx
    rep movsb
    movb $13, %es:(%di)

    cli
    movw $dos_exit_0, 0x20 * 4
    movw %ds, 0x20 * 4 + 2
    movw $dos_call, 0x21 * 4
    movw %ds, 0x21 * 4 + 2
    // A fault in real mode goes through the interrupt table: invalid
    // opcode, stack segment limit, and the general protection fault that a
    // 32-bit offset past a 64 KB limit raises.
    movw $fault_06, 0x06 * 4
    movw %ds, 0x06 * 4 + 2
    movw $fault_0c, 0x0C * 4
    movw %ds, 0x0C * 4 + 2
    movw $fault_0d, 0x0D * 4
    movw %ds, 0x0D * 4 + 2
    testb $1, config_flags
    jz 2f
    movw $hostile_tick, 0x1C * 4
    movw %ds, 0x1C * 4 + 2
2:  testb $2, config_flags
    jnz start_in_virtual_8086_mode
    // As DOS starts a .COM: all segment registers on the prefix, a zero
    // word on top of the stack (a return lands on the INT 20h).
    movw $psp_segment, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    xorw %sp, %sp
    pushw $0
    sti
    ljmp $psp_segment, $0x100

// ---- INT 21h ------------------------------------------------------------
// Like DOS, it lets interrupts in while it works. Its own variables are
// reached through CS (segment 0), the caller's data through DS.
dos_call:
    sti
    cmpb $0x09, %ah
    je dos_print
    cmpb $0x4A, %ah
    je dos_resize
    cmpb $0x48, %ah
    je dos_allocate
    cmpb $0x3C, %ah
    je dos_create
    cmpb $0x40, %ah
    je dos_write
    cmpb $0x3E, %ah
    je dos_close
    cmpb $0x4C, %ah
    je dos_exit
    pushw %ax
    movb $'U', %al
    movw $2, %cx
    call record_header
    popw %ax
    call send_byte
    movb %ah, %al
    call send_byte
    jmp shut_down

// Carry clear or set in the flags the IRET takes back.
return_ok:
    pushw %bp
    movw %sp, %bp
    andb $0xFE, 6(%bp)
    popw %bp
    iret
return_error:
    pushw %bp
    movw %sp, %bp
    orb $1, 6(%bp)
    popw %bp
    iret

// Sends a record: tag AL, CX bytes from DS:SI.
send_record:
    pushw %si
    pushw %cx
    call record_header
    jcxz 2f
1:  lodsb
    call send_byte
    loop 1b
2:  popw %cx
    popw %si
    ret

// 09h: DS:DX up to the '$'.
dos_print:
    pushw %ax
    pushw %cx
    pushw %si
    movw %dx, %si
    xorw %cx, %cx
1:  cmpb $'$', (%si)
    je 2f
    incw %si
    incw %cx
    jmp 1b
2:  movw %dx, %si
    movb $'T', %al
    call send_record
    popw %si
    popw %cx
    popw %ax
    jmp return_ok

// 4Ah: the block at ES to BX paragraphs; what lies past it becomes free.
dos_resize:
    pushw %dx
    movw %es, %dx
    addw %bx, %dx
    jc 1f
    cmpw %cs:memory_top, %dx
    ja 1f
    movw %dx, %cs:next_free
    popw %dx
    jmp return_ok
1:  movw %cs:memory_top, %bx
    movw %es, %dx
    subw %dx, %bx
    popw %dx
    movw $8, %ax            // not enough memory; BX: the most there is
    jmp return_error

// 48h: BX paragraphs from the free memory, one block after the other.
dos_allocate:
    movw %cs:next_free, %ax
    addw %bx, %ax
    jc 1f
    cmpw %cs:memory_top, %ax
    ja 1f
    xchgw %ax, %cs:next_free
    jmp return_ok
1:  movw %cs:memory_top, %bx
    subw %cs:next_free, %bx
    movw $8, %ax
    jmp return_error

// 3Ch: DS:DX the zero-terminated name; the handle is always 5.
dos_create:
    pushw %cx
    pushw %si
    movw %dx, %si
    xorw %cx, %cx
1:  cmpb $0, (%si)
    je 2f
    incw %si
    incw %cx
    jmp 1b
2:  movw %dx, %si
    movb $'N', %al
    call send_record
    popw %si
    popw %cx
    movw $5, %ax
    jmp return_ok

// 40h: CX bytes from DS:DX.
dos_write:
    pushw %si
    movw %dx, %si
    movb $'W', %al
    call send_record
    popw %si
    movw %cx, %ax
    jmp return_ok

// 3Eh
dos_close:
    jmp return_ok

dos_exit_0:
    xorb %al, %al
dos_exit:
    pushw %cs
    popw %ds
    movb %al, exit_code
    movw $block_moves, %si
    movw $4, %cx
    movb $'B', %al
    call send_record
    movw $exit_code, %si
    movw $1, %cx
    movb $'X', %al
    call send_record
    jmp shut_down

// ---- Faults ---------------------------------------------------------------
fault_06:
    movb $0x06, %al
    jmp fault
fault_0c:
    movb $0x0C, %al
    jmp fault
fault_0d:
    movb $0x0D, %al
fault:
    pushw %cs
    popw %ds
    movb %al, fault_vector
    popw fault_ip
    popw fault_cs
    movw $fault_vector, %si
    movw $5, %cx
    movb $'F', %al
    call send_record
    jmp shut_down

// ---- The hostile timer ---------------------------------------------------
// On every tick (INT 1Ch, from the BIOS timer interrupt) a BIOS block move
// of 8 words in extended memory, as disk caches and XMS drivers make: the
// BIOS goes through protected mode and comes back with 64 KB limits.
hostile_tick:
    pushaw
    pushw %ds
    pushw %es
    xorw %ax, %ax
    movw %ax, %es
    movw $move_descriptors, %si
    movw $8, %cx
    movb $0x87, %ah
    int $0x15
    jc 1f
    incl %cs:block_moves
1:
    popw %es
    popw %ds
    popaw
    iret

// ---- A virtual-8086 monitor ---------------------------------------------
// What a memory manager such as EMM386 does to DOS, cut down to what the
// program meets before it refuses to run there: it runs in virtual-8086
// mode with IOPL 3, so INT 21h comes through the protected-mode interrupt
// table to a handler here, which serves 09h and 4Ch; any other vector there
// is reported as a fault. Interrupts stay off: no hardware one comes in.
    .equ code_selector, 0x08
    .equ data_selector, 0x10
    .equ tss_selector, 0x18
    .equ monitor_stack, 0x7000
    .equ v86_vectors, 0x22

start_in_virtual_8086_mode:
    // The interrupt table: every gate to `unexpected` but 0Dh and 21h.
    movw $idt, %di
    xorw %bx, %bx
1:  movw $v86_unexpected, %ax
    movw $0x8E00, %dx           // present, ring 0, 32-bit interrupt gate
    cmpw $0x0D, %bx
    jne 2f
    movw $v86_general_protection, %ax
2:  cmpw $0x21, %bx
    jne 3f
    movw $v86_dos_call, %ax
    movw $0xEE00, %dx           // the same, open to ring 3
3:  movw %ax, (%di)
    movw $code_selector, 2(%di)
    movw %dx, 4(%di)
    movw $0, 6(%di)
    addw $8, %di
    incw %bx
    cmpw $v86_vectors, %bx
    jne 1b
    movw $psp_segment, %ax
    movw %ax, %es
    movw $0, %es:0xFFFE         // the zero word on top of the stack

    cli
    lgdtl gdt_pointer
    lidtl idt_pointer
    movl %cr0, %eax
    orb $1, %al
    movl %eax, %cr0
    ljmpl $code_selector, $1f
    .code32
1:  movw $data_selector, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movl $monitor_stack, %esp
    movw $tss_selector, %ax
    ltr %ax
    // An IRET into virtual-8086 mode takes GS, FS, DS, ES, SS, ESP, EFLAGS
    // (VM, IOPL 3, interrupts off), CS and EIP.
    pushl $psp_segment
    pushl $psp_segment
    pushl $psp_segment
    pushl $psp_segment
    pushl $psp_segment
    pushl $0xFFFE
    pushl $0x00023002
    pushl $psp_segment
    pushl $0x100
    iretl

// Sends AL as stub.S's two bytes, from protected mode.
v86_send_byte:
    pushl %eax
    movb %al, %ah
    shrb $4, %al
    orb $0xA0, %al
    outb %al, $debug_port
    movb %ah, %al
    andb $0x0F, %al
    orb $0xB0, %al
    outb %al, $debug_port
    popl %eax
    ret

// A record: tag AL, ECX bytes from ESI.
v86_send_record:
    call v86_send_byte
    movb %cl, %al
    call v86_send_byte
    movb %ch, %al
    call v86_send_byte
    jecxz 2f
1:  lodsb
    call v86_send_byte
    loop 1b
2:  ret

v86_shut_down:
    movl $shutdown_word, %esi
    movw $shutdown_port, %dx
1:  lodsb
    testb %al, %al
    jz 2f
    outb %al, %dx
    jmp 1b
2:  hlt
    jmp 2b

// From virtual-8086 mode the CPU pushes EIP, CS, EFLAGS, ESP, SS, ES, DS, FS
// and GS, and enters with null data segments.
v86_dos_call:
    pushl %eax
    movw $data_selector, %ax
    movw %ax, %ds
    movw %ax, %es
    popl %eax
    cmpb $0x09, %ah
    je 1f
    cmpb $0x4C, %ah
    je 3f
    movw %ax, v86_report + 1
    movb $'U', %al
    movl $2, %ecx
    jmp v86_report_and_end
1:  pushal
    movzwl 32 + 24(%esp), %esi
    shll $4, %esi
    movzwl %dx, %edx
    addl %edx, %esi
    movl %esi, %edi
    xorl %ecx, %ecx
2:  cmpb $'$', (%edi)
    je 4f
    incl %edi
    incl %ecx
    jmp 2b
4:  movb $'T', %al
    call v86_send_record
    popal
    iretl
3:  movb %al, v86_report + 1
    movb $'X', %al
    movl $1, %ecx
    jmp v86_report_and_end

v86_general_protection:
    movw $data_selector, %ax
    movw %ax, %ds
    movw %ax, %es
    movb $0x0D, v86_report + 1
    movl 4(%esp), %eax          // past the error code: EIP, then CS
    movw %ax, v86_report + 2
    movl 8(%esp), %eax
    movw %ax, v86_report + 4
    movb $'F', %al
    movl $5, %ecx
    jmp v86_report_and_end

v86_unexpected:
    movw $data_selector, %ax
    movw %ax, %ds
    movw %ax, %es
    movl $0xFFFFFFFF, v86_report + 1
    movb $'F', %al
    movl $5, %ecx
v86_report_and_end:
    movl $v86_report + 1, %esi
    call v86_send_record
    jmp v86_shut_down
    .code16

v86_report:
    .byte 0, 0, 0, 0, 0, 0

    .balign 8
gdt:
    .quad 0
    .word 0xFFFF, 0x0000        // code: base 0, 4 GB, 32-bit, ring 0
    .byte 0x00, 0x9A, 0xCF, 0x00
    .word 0xFFFF, 0x0000        // data: base 0, 4 GB
    .byte 0x00, 0x92, 0xCF, 0x00
    .word 0x67, tss             // the task state, for the stack of ring 0
    .byte 0x00, 0x89, 0x00, 0x00
gdt_end:
gdt_pointer:
    .word gdt_end - gdt - 1
    .long gdt
idt_pointer:
    .word v86_vectors * 8 - 1
    .long idt
    .balign 4
// Only ESP0 and SS0 matter; the I/O map lies past the limit, so every port
// access from virtual-8086 mode faults.
tss:
    .long 0, monitor_stack, data_selector
    .space 0x68 - 12, 0
    .balign 8
idt:
    .space v86_vectors * 8, 0

    .balign 8
// The descriptor table INT 15h AH=87h takes: the BIOS fills in all but the
// source (1 MB) and the destination (1 MB + 64 KB): limit, 24-bit base,
// access (present, writable data), reserved.
move_descriptors:
    .quad 0, 0
    .word 0xFFFF, 0x0000
    .byte 0x10, 0x93
    .word 0
    .word 0xFFFF, 0x0000
    .byte 0x11, 0x93
    .word 0
    .quad 0, 0

block_moves:
    .long 0
memory_top:
    .word 0
next_free:
    .word 0
exit_code:
    .byte 0
fault_vector:
    .byte 0
fault_ip:
    .word 0
fault_cs:
    .word 0

    .balign 512
stub_end:
    .equ stub_sectors, (stub_end - _start) / 512

    .section .note.GNU-stack, "", @progbits
