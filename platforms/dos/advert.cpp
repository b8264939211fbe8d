// The DOS programs carry their advert block packed at the end of the file
// (docs/advert.md). DOS loads the file whole, so the packed form lies at the
// start of advert_room, the room behind the loaded image that com.ld keeps
// clear of the BSS; it is unpacked there, in place, before the intro starts.
#include "assets/advert.hpp"

#include "control/intro.hpp"
#include "platforms/dos/lz4.hpp"
#include "platform/platform.hpp"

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
    const std::uint8_t* header = advert_room;
    const std::uint32_t packed = assets::read_u32(header + assets::packed_size_offset);
    const std::uint32_t unpacked = assets::read_u32(header + assets::packed_unpacked_size_offset);
    assets::BlockError error;
    const bool fits = assets::read_u16(header + assets::packed_version_offset) == assets::packed_version &&
                      assets::is_block_size(unpacked) && packed <= assets::packed_max_bytes;
    // Moved to the end of the room, the packed bytes are then read ahead of
    // the block that grows from the room's start.
    std::uint8_t* const in = advert_room + sizeof advert_room - (fits ? packed : 0);
    if (fits) __builtin_memmove(in, advert_room + assets::packed_header_bytes, packed);
    if (!fits || !dos::unpack_lz4(in, packed, advert_room, unpacked)) {
        constexpr char damaged[] = "advert: damaged packed advert block";
        __builtin_memcpy(error.message, damaged, sizeof damaged);
        refuse(error);
    }
    assets::Tables tables;
    if (!assets::open_block(advert_room, unpacked, "advert", tables, error)) refuse(error);
    control::load_advert(tables);
}
