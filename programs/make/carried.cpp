// PHOSPHOR.COM and the web page, as the build made them, carried inside the
// tool so that it needs nothing installed beside it.
#include "programs/make/carried.hpp"

#ifndef PHOSPHOR_CARRIED_DOS_PROGRAM
#error "the build names the DOS program and the web page to carry"
#endif

// Each file between two symbols of the read-only data.
#define PHOSPHOR_CARRY(symbol, path)                                                                     \
    asm(".pushsection .rodata\n.balign 16\n.globl " #symbol "_begin\n.hidden " #symbol "_begin\n" #symbol \
        "_begin:\n.incbin \"" path "\"\n.globl " #symbol "_end\n.hidden " #symbol "_end\n" #symbol        \
        "_end:\n.popsection\n");                                                                         \
    extern "C" const std::uint8_t symbol##_begin[], symbol##_end[]

PHOSPHOR_CARRY(carried_dos_program, PHOSPHOR_CARRIED_DOS_PROGRAM);
PHOSPHOR_CARRY(carried_index_html, PHOSPHOR_CARRIED_WEB_PAGE "/index.html");
PHOSPHOR_CARRY(carried_page_js, PHOSPHOR_CARRIED_WEB_PAGE "/page.js");
PHOSPHOR_CARRY(carried_page_css, PHOSPHOR_CARRIED_WEB_PAGE "/page.css");
PHOSPHOR_CARRY(carried_phosphor_js, PHOSPHOR_CARRIED_WEB_PAGE "/phosphor.js");
PHOSPHOR_CARRY(carried_phosphor_wasm, PHOSPHOR_CARRIED_WEB_PAGE "/phosphor.wasm");
PHOSPHOR_CARRY(carried_favicon_png, PHOSPHOR_CARRIED_WEB_PAGE "/favicon.png");
PHOSPHOR_CARRY(carried_icon_192_png, PHOSPHOR_CARRIED_WEB_PAGE "/icon-192.png");
PHOSPHOR_CARRY(carried_og_image_png, PHOSPHOR_CARRIED_WEB_PAGE "/og-image.png");

namespace make {

namespace {

#define PHOSPHOR_CARRIED(name, symbol) \
    CarriedFile { name, symbol##_begin, std::size_t(symbol##_end - symbol##_begin) }

}  // namespace

Carried carried_files() {
    return {PHOSPHOR_CARRIED("PHOSPHOR.COM", carried_dos_program),
            {PHOSPHOR_CARRIED("index.html", carried_index_html), PHOSPHOR_CARRIED("page.js", carried_page_js),
             PHOSPHOR_CARRIED("page.css", carried_page_css), PHOSPHOR_CARRIED("phosphor.js", carried_phosphor_js),
             PHOSPHOR_CARRIED("phosphor.wasm", carried_phosphor_wasm),
             PHOSPHOR_CARRIED("favicon.png", carried_favicon_png), PHOSPHOR_CARRIED("icon-192.png", carried_icon_192_png),
             PHOSPHOR_CARRIED("og-image.png", carried_og_image_png)}};
}

}  // namespace make
