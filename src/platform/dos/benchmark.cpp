// The intro's frame loop at full speed: no retrace wait, so a frame takes as
// long as its passes and the copy to video memory. From the first frame on
// it counts frames for at least measured_ticks of the BIOS timer, writes
// "FRAMES TICKS" to BENCH.TXT and lets the next keyboard poll read Esc.
#include "platform/dos/machine.hpp"
#include "platform/pc.hpp"
#include "platform/platform.hpp"

namespace platform {

using namespace dos;

namespace {

constexpr std::uint32_t measured_ticks = 91;  // 5 seconds at 18.2 ticks a second
constexpr char result_file_name[] = "BENCH.TXT";

std::uint32_t first_tick;
std::uint32_t frames_counted;
bool started;
bool finished;
char result[24];

// Appends the decimal digits of value; returns the end.
char* put_decimal(char* out, std::uint32_t value) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) *out++ = digits[--count];
    return out;
}

}  // namespace

void load_palette(const std::uint8_t (&dac)[dac_bytes]) { send_to_dac(dac, dac_bytes); }

void wait_vertical_retrace() {}

void copy_to_video_memory(const std::uint8_t* frame) {
    __builtin_memcpy(segment_pointer(pc::video_memory_segment), frame, screen_bytes);
    if (finished) return;
    if (!started) {
        // Start on the edge of a tick, so the count is not short by part of one.
        const std::uint32_t now = bios_timer_ticks();
        while (bios_timer_ticks() == now) {
        }
        first_tick = bios_timer_ticks();
        started = true;
        return;
    }
    ++frames_counted;
    const std::uint32_t elapsed = bios_timer_ticks() - first_tick;
    if (elapsed >= measured_ticks) {
        char* end = put_decimal(result, frames_counted);
        *end++ = ' ';
        end = put_decimal(end, elapsed);
        *end++ = '\r';
        *end++ = '\n';
        write_file(result_file_name, result, std::uint16_t(end - result));
        finished = true;
    }
}

std::uint8_t read_keyboard_port() { return finished ? pc::esc_make_code : in8(pc::keyboard_data_port); }

}  // namespace platform
