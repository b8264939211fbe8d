// A recording stand-in for the display, for comparing this build's frames
// with another's: it never waits for the retrace, and instead of showing a
// frame it keeps the CRC-32 of the frame's 64,000 bytes followed by the 768
// DAC bytes last loaded. After the last recorded frame it writes the CRCs
// (4 bytes each, least significant first) to FRAMES.CRC and lets the next
// keyboard poll read Esc. It records 800 frames, or as many as its command
// line says (RECORD.COM 200), up to 800.
#include "assets/crc32.hpp"
#include "platform/pc.hpp"
#include "platform/platform.hpp"
#include "platforms/dos/machine.hpp"

namespace platform {

using namespace dos;

namespace {

constexpr int most_frames = 800;
constexpr char crc_file_name[] = "FRAMES.CRC";

std::uint8_t loaded_dac[dac_bytes];
std::uint32_t frame_crcs[most_frames];
int recorded_frames;  // read from the command line at the first frame
int frames_recorded;
bool finished;

// The command line lies in the program segment prefix at DS:80h: its length,
// then its characters. Digits give the count; spaces are skipped.
int frames_on_command_line() {
    std::uint32_t address = 0x80;
    // An address of its own, not one the compiler takes for a null pointer's.
    asm("" : "+r"(address));
    const auto* tail = reinterpret_cast<const std::uint8_t*>(address);
    int frames = 0;
    for (int i = 1; i <= tail[0]; ++i) {
        if (tail[i] == ' ') continue;
        if (tail[i] < '0' || tail[i] > '9') return most_frames;
        frames = frames * 10 + (tail[i] - '0');
        if (frames > most_frames) return most_frames;
    }
    return frames == 0 ? most_frames : frames;
}

}  // namespace

void load_palette(const std::uint8_t (&dac)[dac_bytes]) {
    // The DAC keeps 6 bits of each component.
    for (int i = 0; i < dac_bytes; ++i) loaded_dac[i] = dac[i] & pc::dac_level_mask;
    send_to_dac(dac, dac_bytes);
}

// No wait, but as on the display the interrupts run here once a frame.
void wait_vertical_retrace() { let_interrupts_in(); }

void copy_to_video_memory(const std::uint8_t* frame) {
    if (recorded_frames == 0) recorded_frames = frames_on_command_line();
    if (frames_recorded == recorded_frames) return;
    std::uint32_t crc = assets::crc32_update(assets::crc32_start, frame, screen_bytes);
    crc = assets::crc32_update(crc, loaded_dac, dac_bytes);
    frame_crcs[frames_recorded++] = assets::crc32_finish(crc);
    if (frames_recorded == recorded_frames) {
        write_file(crc_file_name, frame_crcs, std::uint16_t(sizeof frame_crcs[0] * recorded_frames));
        finished = true;
    }
}

std::uint8_t read_keyboard_port() { return finished ? pc::esc_make_code : in8(pc::keyboard_data_port); }

}  // namespace platform
