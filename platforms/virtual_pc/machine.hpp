// A PC in memory: what the intro's nine platform services touch, modelled
// once so that the window, the capture tool and the tests all see the same
// hardware behave the same way.
#pragma once

#include <condition_variable>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "assets/advert.hpp"
#include "platform/pc.hpp"
#include "platform/platform.hpp"

namespace virtual_pc {

// Mode 13h is a 70 Hz VGA mode: a 25.175 MHz dot clock, 800 dots a line and
// 449 lines a refresh, 400 of them shown (each of the 200 rows twice).
inline constexpr std::uint64_t dot_clock_hz = 25'175'000;
inline constexpr std::uint64_t dots_per_line = 800;
inline constexpr std::uint64_t lines_per_refresh = 449;
inline constexpr std::uint64_t dots_per_refresh = dots_per_line * lines_per_refresh;
inline constexpr double refresh_hz = double(dot_clock_hz) / double(dots_per_refresh);  // 70.086
// The vertical sync pulse, when input status bit 3 reads 1, is two lines long.
inline constexpr std::uint64_t retrace_first_line = 412;
inline constexpr std::uint64_t retrace_dots = 2 * dots_per_line;
inline constexpr std::uint64_t retrace_start_dot = retrace_first_line * dots_per_line;
// Copying a frame to video memory keeps the bus busy long after the sync
// pulse is over, as on a real VGA card; about 5 ms at some 12 MB/s.
inline constexpr std::uint64_t frame_copy_dots = 2 * platform::screen_bytes;

// The BIOS keyboard buffer holds 15 keystrokes.
inline constexpr std::size_t keyboard_buffer_keys = 15;
// Conventional memory is 640 KB, 40,960 paragraphs.
inline constexpr std::uint32_t conventional_paragraphs = 0xA000;
// What DOS typically has free for a program it loads.
inline constexpr std::uint32_t default_free_paragraphs = 0x9000;

// Where the machine's time comes from, in dots of the VGA clock.
class Clock {
   public:
    virtual ~Clock() = default;
    virtual std::uint64_t now() = 0;
    // Returns once now() has reached the dot.
    virtual void sleep_until(std::uint64_t dot) = 0;
};

// Time that passes only when the machine waits: runs as fast as the host can.
class VirtualClock final : public Clock {
   public:
    std::uint64_t now() override { return dot_; }
    void sleep_until(std::uint64_t dot) override {
        if (dot > dot_) dot_ = dot;
    }

   private:
    std::uint64_t dot_ = 0;
};

// The host's steady clock, counted in dots from the moment the clock is
// made: the machine runs in real time, and waiting really sleeps.
//
// The clock can be held, as if the dot clock's crystal stopped: now() keeps
// reading the dot it was held at and a program waiting for a later dot
// waits on. Released, it goes on from that same dot, so the time it was
// held never passed for the machine: no frame is skipped and none is made
// up for. hold() and release() may come from any thread.
class HostClock final : public Clock {
   public:
    HostClock();
    std::uint64_t now() override;
    void sleep_until(std::uint64_t dot) override;

    void hold();
    void release();
    bool held() const;
    // Host time spent held so far, in nanoseconds.
    std::int64_t held_ns() const;

   private:
    std::uint64_t dot_at(std::int64_t host_ns) const;

    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::int64_t start_ns_;            // host time of dot 0, moved on by every hold
    std::int64_t held_since_ns_ = -1;  // host time of the hold, or -1
    std::int64_t held_ns_ = 0;
};

// The services, as an observer sees them called.
enum class Service : std::uint8_t {
    set_video_mode,
    resize_memory_block,
    allocate_memory,
    print_dollar_string,
    terminate_process,
    load_palette,
    wait_vertical_retrace,
    copy_to_video_memory,
    read_keyboard_port,
};

const char* service_name(Service service);

// Sees every service the program calls, after it has taken effect; the
// keyboard read is shown before it, so that an observer can press keys
// exactly at a poll. Calls come on the thread that runs the program.
class Observer {
   public:
    virtual ~Observer() = default;
    // argument: the mode, the paragraphs asked for (with `succeeded`), the
    // return code, or 0.
    virtual void called(Service service, std::uint32_t argument, bool succeeded) {
        (void)service, (void)argument, (void)succeeded;
    }
    virtual void before_keyboard_read(std::uint64_t poll) { (void)poll; }
};

class Machine {
   public:
    explicit Machine(Clock* clock = nullptr);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Runs a program from its entry point until it terminates; returns the
    // exit code. Only one machine runs on a thread at a time.
    int run(void (*entry)());

    void set_observer(Observer* observer) { observer_ = observer; }

    // Display.
    platform::VideoMode mode() const { return mode_; }
    const std::uint8_t* video_memory() const { return vram_; }
    // 256 entries of red, green, blue, 0-63 each.
    const std::uint8_t* dac() const { return dac_; }
    void port_out(std::uint16_t port, std::uint8_t value);
    std::uint8_t port_in(std::uint16_t port);

    // Time.
    Clock& clock() { return *clock_; }
    std::uint64_t now();
    bool in_vertical_retrace(std::uint64_t dot) const;
    // The first dot of the next retrace at or after dot, or dot itself in one.
    std::uint64_t next_vertical_retrace(std::uint64_t dot) const;

    // Keyboard: a byte the keyboard sends. The controller hands the bytes
    // over one at a time, in order: each stays on the port-60h latch until
    // the program has read the port once, and only then does the next one
    // the keyboard holds arrive, so a key tapped between two reads is still
    // seen. Once a byte has been read it stays on the latch, read after read,
    // until another arrives. The keyboard holds pc::keyboard_queue_codes
    // bytes; one more that finds no room is lost and pc::overrun_code takes
    // its place, once, until there is room again. The BIOS stores presses in
    // its buffer while there is room. Safe to call from another thread than
    // the one running the program.
    void receive_scan_code(std::uint8_t code);
    // What port 60h would read, without reading it.
    std::uint8_t keyboard_latch() const;
    // Bytes sent but not yet on the latch.
    std::vector<std::uint8_t> keyboard_queue() const;
    std::vector<std::uint8_t> keyboard_buffer() const;

    // DOS memory: what DOS has free for the program when it is loaded. The
    // loader gives all of it to the program's own block.
    void set_free_paragraphs(std::uint32_t paragraphs);
    std::uint32_t free_paragraphs() const { return conventional_free_ - program_block_ - allocated_; }

    // Standard output as written, and whether to pass it on to a file descriptor.
    const std::string& standard_output() const { return stdout_; }
    void echo_standard_output(int fd) { stdout_fd_ = fd; }

    bool running() const { return running_; }
    std::uint64_t polls() const { return polls_; }
    std::uint64_t frames_copied() const { return frames_copied_; }

    // The nine services; the platform functions forward to the running machine.
    void set_video_mode(platform::VideoMode mode);
    void resize_memory_block(platform::Paragraphs size);
    platform::Block allocate_memory(platform::Paragraphs size);
    void print_dollar_string(const char* text);
    [[noreturn]] void terminate_process(std::uint8_t return_code);
    void load_palette(const std::uint8_t (&dac)[platform::dac_bytes]);
    void wait_vertical_retrace();
    void copy_to_video_memory(const std::uint8_t* frame);
    std::uint8_t read_keyboard_port();

   private:
    void report(Service service, std::uint32_t argument, bool succeeded = true);
    // Port 60h as the program reads it: the latch, which the read frees.
    std::uint8_t read_keyboard_latch();

    VirtualClock own_clock_;
    Clock* clock_;
    Observer* observer_ = nullptr;

    platform::VideoMode mode_ = platform::VideoMode::text_80x25;
    std::uint8_t vram_[platform::screen_bytes] = {};
    std::uint8_t dac_[platform::dac_bytes] = {};
    std::uint8_t dac_index_ = 0;
    std::uint8_t dac_component_ = 0;
    std::uint8_t dac_latch_[3] = {};
    std::uint64_t busy_until_ = 0;

    // The latch, whether the program has read what it holds, and the bytes
    // waiting behind it.
    mutable std::mutex keyboard_mutex_;
    std::uint8_t latch_ = 0;
    bool latch_read_ = true;
    // A ring of the codes and, after them, room for the overrun code.
    std::uint8_t keyboard_queue_[platform::pc::keyboard_queue_codes + 1] = {};
    unsigned queue_first_ = 0;
    unsigned queue_length_ = 0;
    std::vector<std::uint8_t> keyboard_buffer_;

    // Conventional memory, left as the allocation gives it: a block is
    // filled when it is handed out, and the pages no block reaches are
    // never touched (the host maps them only when written).
    std::unique_ptr<std::uint8_t[]> memory_;
    std::uint32_t conventional_free_ = default_free_paragraphs;
    std::uint32_t program_block_ = 0;
    std::uint32_t allocated_ = 0;
    std::uint64_t noise_ = 0;

    std::string stdout_;
    int stdout_fd_ = -1;

    bool running_ = false;
    int exit_code_ = 0;
    std::uint64_t polls_ = 0;
    std::uint64_t frames_copied_ = 0;
    std::jmp_buf exit_;
};

// The machine whose program runs on this thread, or null.
Machine* current_machine();

// Runs the intro on the machine, from a fresh load, playing the advert whose
// tables are given (a block read with assets::read_block, say) or the
// built-in one; returns its exit code.
int run_intro(Machine& machine, const assets::Tables& advert);
int run_intro(Machine& machine);

}  // namespace virtual_pc
