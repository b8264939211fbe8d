// The DOS programs carry their advert block packed at the end of the file
// (docs/advert.md). DOS loads the file whole, so the packed form lies at the
// start of advert_room, the room behind the loaded image that com.ld keeps
// clear of the BSS; it is unpacked there, in place, before the intro starts.
#include "assets/advert.hpp"
#include "assets/bounded_text.hpp"

#include "control/intro.hpp"
#include "platform/platform.hpp"
#include "platforms/dos/lz4.hpp"

namespace {

// Behind the file's last byte; not cleared at start-up.
alignas(16) __attribute__((section(".advert_room"))) std::uint8_t advert_room[assets::packed_room_bytes];

[[noreturn]] void refuse(assets::BlockError& error) {
    // The line ends with CR LF and the '$' that ends a DOS string.
    char* message = error.message;
    std::size_t length = 0;
    while (message[length] != '\0' && length + 4 < sizeof error.message) ++length;
    message[length] = '\r';
    message[length + 1] = '\n';
    message[length + 2] = '$';
    platform::print_dollar_string(message);
    platform::terminate_process(1);
}

}  // namespace

// Called by start.S once the BSS is clear, before control::start_up.
extern "C" void unpack_advert() {
    // The header is checked as every other reader checks it (so that the
    // same damaged programs are refused everywhere); the room holds the
    // largest packed form, so "cut short" is seen as a wrong CRC-32 of
    // what lies past the file's end.
    assets::BlockError error;
    assets::PackedBlock packed;
    if (!assets::open_packed(advert_room, sizeof advert_room, "advert", packed, error)) refuse(error);
    // Moved to the end of the room, the packed bytes are then read ahead of
    // the block that grows from the room's start.
    std::uint8_t* const in = advert_room + sizeof advert_room - packed.size;
    __builtin_memmove(in, packed.data, packed.size);
    if (!dos::unpack_lz4(in, packed.size, advert_room, packed.unpacked)) {
        assets::BoundedText(error.message, sizeof error.message)
            .text("advert: damaged packed advert block: it does not unpack into ")
            .number(packed.unpacked)
            .text(" bytes");
        refuse(error);
    }
    assets::Tables tables;
    if (!assets::open_block(advert_room, packed.unpacked, "advert", tables, error)) refuse(error);
    control::load_advert(tables);
}
