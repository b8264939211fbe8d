// The intro's frame loop for dos/bench.sh, in one of two ways.
//
// BENCH.COM runs it at full speed: no retrace wait, so a frame takes as long
// as its passes and the copy to video memory. From the first frame on it
// counts frames for at least measured_ticks of the BIOS timer, writes
// "FRAMES TICKS" to BENCH.TXT and lets the next keyboard poll read Esc.
//
// BENCH.COM R waits for the retrace as the intro does and times each wait's
// return on the interval timer: a frame shown more than one retrace after
// the one before missed the retraces in between. After frame
// retraced_frames it writes "FRAMES MISSED" to BENCH.TXT and reads Esc.
//
// BENCH.COM with one of the letters M, H, C, T, O, V or P runs one part of
// the frame a second time every frame: the mosaic, the row wave, the column
// wave, the tile, the overlay, the copy to video memory or the palette
// upload. Its frames a second against those of BENCH.COM alone give that
// part's cost (dos/bench.sh --parts). The passes run again at the end of the
// frame, on the frame just shown, into buffers the next frame makes afresh;
// the waves advance a copy of their state, so the frames stay the intro's.
#include "assets/bounded_text.hpp"
#include "background/compose.hpp"
#include "background/waves.hpp"
#include "background/zoom.hpp"
#include "control/intro.hpp"
#include "platform/pc.hpp"
#include "platform/platform.hpp"
#include "platforms/dos/machine.hpp"

namespace platform {

using namespace dos;

namespace {

constexpr std::uint32_t measured_ticks = 91;  // 5 seconds at 18.2 ticks a second
// Two passes through the message, with every page's fade and ink erase.
constexpr std::uint32_t retraced_frames = 1465;
constexpr char result_file_name[] = "BENCH.TXT";
// The command tail in the program segment prefix: its length, then its text.
constexpr std::uint32_t command_tail_offset = 0x80;

bool waits_for_retrace;
char part_twice;  // one of part_letters, or 0
bool started;
bool finished;
std::uint32_t first_tick;
std::uint32_t frames_counted;
std::uint32_t missed_retraces;
std::uint16_t retrace_period;  // in counts of the interval timer
std::uint16_t last_count;
std::uint32_t last_tick;
char result[24];
// The zoom of the frame being made, kept beside the frame loop's own.
background::ZoomState zoom_shown = background::initial_zoom;
constexpr char part_letters[] = "MHCTOVP";

void write_result(std::uint32_t first, std::uint32_t second) {
    assets::BoundedText line(result, sizeof result);
    line.number(first).put(' ').number(second).put('\r').put('\n');
    write_file(result_file_name, result, std::uint16_t(line.length()));
    finished = true;
}

bool in_retrace() { return (in8(pc::input_status_port) & pc::vertical_retrace_bit) != 0; }

// Channel 2 counts down from 65,536 over and over (mode 2).
void start_timer() {
    out8(pc::speaker_gate_port, std::uint8_t((in8(pc::speaker_gate_port) & ~0x02) | 0x01));
    out8(pc::timer_control_port, 0xB4);  // channel 2, low then high byte, mode 2
    out8(pc::timer_channel_2_port, 0);
    out8(pc::timer_channel_2_port, 0);
}

std::uint16_t timer_count() {
    out8(pc::timer_control_port, 0x80);  // latch channel 2
    const std::uint8_t low = in8(pc::timer_channel_2_port);
    const std::uint8_t high = in8(pc::timer_channel_2_port);
    return std::uint16_t(low | high << 8);
}

// The length of a retrace period, from one start of a retrace to the next.
std::uint16_t measure_retrace_period() {
    std::uint16_t starts[2];
    for (std::uint16_t& start : starts) {
        while (in_retrace()) {
        }
        while (!in_retrace()) {
        }
        start = timer_count();
    }
    return std::uint16_t(starts[0] - starts[1]);
}

// Reads R (wait for the retrace) and a part's letter from the command tail.
void read_command_tail() {
    // Near address 0 the compiler would see no object: the address is
    // passed through a register it cannot look into.
    std::uint32_t address = command_tail_offset;
    asm("" : "+r"(address));
    const std::uint8_t* tail = reinterpret_cast<const std::uint8_t*>(address);
    for (std::uint8_t i = 1; i <= tail[0]; ++i) {
        const char letter = char(tail[i] & ~0x20);  // as a capital
        if (letter == 'R') waits_for_retrace = true;
        for (const char* part = part_letters; *part; ++part)
            if (letter == *part) part_twice = letter;
    }
}

// The pass part_twice names, again, with the inputs it had this frame.
void run_pass_again() {
    const control::Buffers& buffers = control::program.buffers;
    background::WaveState waves = control::program.waves;
    switch (part_twice) {
        case 'M':
            background::render_mosaic(zoom_shown, control::advert.picture, buffers.mosaic_buffer);
            break;
        case 'H': background::apply_row_wave(waves, buffers.mosaic_buffer, buffers.row_wave_buffer); break;
        case 'C':
            background::apply_column_wave(waves, buffers.row_wave_buffer, buffers.column_wave_buffer);
            break;
        case 'T': background::tile_frame(buffers.column_wave_buffer, buffers.frame_buffer); break;
        case 'O': background::overlay_text_layer(buffers.text_layer, buffers.frame_buffer); break;
        default: break;
    }
    background::step_zoom(zoom_shown);
}

// The time since the last frame in retrace periods, rounded: 1 for a frame
// on time. A frame longer than the timer's 55 ms turn is counted from the
// BIOS ticks instead.
std::uint32_t periods_since_last_frame() {
    const std::uint16_t now = timer_count();
    const std::uint32_t tick = bios_timer_ticks();
    std::uint32_t elapsed = std::uint16_t(last_count - now);
    if (tick - last_tick >= 2) elapsed = (tick - last_tick) * 65536u;
    last_count = now;
    last_tick = tick;
    return (elapsed + retrace_period / 2) / retrace_period;
}

}  // namespace

void load_palette(const std::uint8_t (&dac)[dac_bytes]) {
    send_to_dac(dac, dac_bytes);
    if (part_twice == 'P') send_to_dac(dac, dac_bytes);
}

// The display's cost of opening the limits again once a frame, but with
// interrupts on throughout: the BIOS tick count must not lose a tick when a
// frame takes longer than one.
void wait_vertical_retrace() {
    reopen_segment_limits();
    asm volatile("sti" ::: "memory");
    if (!started) {
        read_command_tail();
        if (waits_for_retrace) {
            start_timer();
            retrace_period = measure_retrace_period();
        }
    }
    if (!waits_for_retrace || finished) return;
    while (!in_retrace()) {
    }
}

void copy_to_video_memory(const std::uint8_t* frame) {
    if (waits_for_retrace && !finished) {
        // The wait has just returned: this is when the frame is shown.
        if (!started) {
            last_count = timer_count();
            last_tick = bios_timer_ticks();
        } else {
            missed_retraces += periods_since_last_frame() - 1;
        }
    }
    __builtin_memcpy(segment_pointer(pc::video_memory_segment), frame, screen_bytes);
    if (part_twice == 'V') __builtin_memcpy(segment_pointer(pc::video_memory_segment), frame, screen_bytes);
    if (finished) return;
    if (waits_for_retrace) {
        started = true;
        if (++frames_counted == retraced_frames) write_result(frames_counted, missed_retraces);
        return;
    }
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
    if (elapsed >= measured_ticks) write_result(frames_counted, elapsed);
}

// Read once a frame, at its end.
std::uint8_t read_keyboard_port() {
    run_pass_again();
    return finished ? pc::esc_make_code : in8(pc::keyboard_data_port);
}

}  // namespace platform
