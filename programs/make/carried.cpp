// PHOSPHOR.COM and the web page, as the build made them, carried inside the
// tool so that it needs nothing installed beside it. The page's files are
// the build's list of them (programs/page/files.cmake).
#include "programs/make/carried.hpp"

#ifndef PHOSPHOR_CARRIED_DOS_PROGRAM
#error "the build names the DOS program and the web page to carry"
#endif

// Each file between two symbols of the read-only data.
#define PHOSPHOR_CARRY(symbol, path)                                                                      \
    asm(".pushsection .rodata\n.balign 16\n.globl " #symbol "_begin\n.hidden " #symbol "_begin\n" #symbol \
        "_begin:\n.incbin \"" path "\"\n.globl " #symbol "_end\n.hidden " #symbol "_end\n" #symbol        \
        "_end:\n.popsection\n");                                                                          \
    extern "C" const std::uint8_t symbol##_begin[], symbol##_end[]

PHOSPHOR_CARRY(carried_dos_program, PHOSPHOR_CARRIED_DOS_PROGRAM);
#define PHOSPHOR_CARRIED_PAGE_FILE(symbol, name) PHOSPHOR_CARRY(symbol, PHOSPHOR_CARRIED_WEB_PAGE "/" name);
#include "programs/make/carried_page_files.inc"
#undef PHOSPHOR_CARRIED_PAGE_FILE

namespace make {

namespace {

#define PHOSPHOR_CARRIED(name, symbol) \
    CarriedFile { name, symbol##_begin, std::size_t(symbol##_end - symbol##_begin) }

}  // namespace

Carried carried_files() {
    Carried carried{PHOSPHOR_CARRIED("PHOSPHOR.COM", carried_dos_program), {}};
#define PHOSPHOR_CARRIED_PAGE_FILE(symbol, name) carried.web_page.push_back(PHOSPHOR_CARRIED(name, symbol));
#include "programs/make/carried_page_files.inc"
#undef PHOSPHOR_CARRIED_PAGE_FILE
    return carried;
}

}  // namespace make
