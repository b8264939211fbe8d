// A recording stand-in for the display, for comparing this build's frames
// with another's: it never waits for the retrace, and instead of showing a
// frame it keeps the CRC-32 of the frame's 64,000 bytes followed by the 768
// DAC bytes last loaded. After the last recorded frame it writes the CRCs
// (4 bytes each, least significant first) to FRAMES.CRC and lets the next
// keyboard poll read Esc.
#include <array>

#include "platform/dos/machine.hpp"
#include "platform/platform.hpp"

namespace platform {

using namespace dos;

namespace {

constexpr int recorded_frames = 800;
constexpr char crc_file_name[] = "FRAMES.CRC";
constexpr std::uint8_t esc_make_code = 0x01;

constexpr std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> crc_table = make_crc_table();

std::uint32_t crc_update(std::uint32_t crc, const std::uint8_t* bytes, int size) {
    for (int i = 0; i < size; ++i) crc = crc_table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

std::uint8_t loaded_dac[dac_bytes];
std::uint32_t frame_crcs[recorded_frames];
int frames_recorded;
bool finished;

}  // namespace

void load_palette(const std::uint8_t (&dac)[dac_bytes]) {
    // The DAC keeps 6 bits of each component.
    for (int i = 0; i < dac_bytes; ++i) loaded_dac[i] = dac[i] & 0x3F;
    send_to_dac(dac, dac_bytes);
}

void wait_vertical_retrace() {}

void copy_to_video_memory(const std::uint8_t* frame) {
    if (frames_recorded == recorded_frames) return;
    std::uint32_t crc = crc_update(0xFFFFFFFFu, frame, screen_bytes);
    crc = crc_update(crc, loaded_dac, dac_bytes);
    frame_crcs[frames_recorded++] = ~crc;
    if (frames_recorded == recorded_frames) {
        write_file(crc_file_name, frame_crcs, sizeof frame_crcs);
        finished = true;
    }
}

std::uint8_t read_keyboard_port() { return finished ? esc_make_code : in8(0x60); }

}  // namespace platform
