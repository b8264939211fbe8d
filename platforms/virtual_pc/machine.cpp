#include "platforms/virtual_pc/machine.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace virtual_pc {

namespace {

// The machine whose program is running on this thread; the platform
// functions forward to it.
thread_local Machine* running_machine = nullptr;

}  // namespace

Machine* current_machine() { return running_machine; }

// ---- Host clock ------------------------------------------------------------

namespace {

std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// 25.175 MHz is 1,007 dots every 40,000 ns; split the product so that it
// cannot overflow in any run length.
constexpr std::uint64_t ns_per_step = 40'000;
constexpr std::uint64_t dots_per_step = 1'007;

}  // namespace

HostClock::HostClock() : start_ns_(steady_ns()) {}

std::uint64_t HostClock::dot_at(std::int64_t host_ns) const {
    const std::uint64_t ns = std::uint64_t(std::max<std::int64_t>(0, host_ns - start_ns_));
    return ns / ns_per_step * dots_per_step + ns % ns_per_step * dots_per_step / ns_per_step;
}

std::uint64_t HostClock::now() {
    std::lock_guard<std::mutex> lock(mutex_);
    return dot_at(held_since_ns_ >= 0 ? held_since_ns_ : steady_ns());
}

void HostClock::sleep_until(std::uint64_t dot) {
    // The first nanosecond after dot 0 at which the clock reads at least dot.
    const std::int64_t ns =
        std::int64_t(dot / dots_per_step * ns_per_step +
                     (dot % dots_per_step * ns_per_step + dots_per_step - 1) / dots_per_step);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        released_.wait(lock, [&] { return held_since_ns_ < 0; });
        if (dot_at(steady_ns()) >= dot) return;
        // A hold while asleep moves dot 0 on: wake, and sleep again for
        // what is left once the clock runs.
        const std::chrono::steady_clock::time_point wake{
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::nanoseconds(start_ns_ + ns))};
        released_.wait_until(lock, wake, [&] { return held_since_ns_ >= 0; });
    }
}

void HostClock::hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_since_ns_ < 0) held_since_ns_ = steady_ns();
    released_.notify_all();
}

void HostClock::release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (held_since_ns_ < 0) return;
        const std::int64_t held = steady_ns() - held_since_ns_;
        start_ns_ += held;
        held_ns_ += held;
        held_since_ns_ = -1;
    }
    released_.notify_all();
}

bool HostClock::held() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_since_ns_ >= 0;
}

std::int64_t HostClock::held_ns() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_ns_ + (held_since_ns_ >= 0 ? steady_ns() - held_since_ns_ : 0);
}

const char* service_name(Service service) {
    switch (service) {
        case Service::set_video_mode: return "set_video_mode";
        case Service::resize_memory_block: return "resize_memory_block";
        case Service::allocate_memory: return "allocate_memory";
        case Service::print_dollar_string: return "print_dollar_string";
        case Service::terminate_process: return "terminate_process";
        case Service::load_palette: return "load_palette";
        case Service::wait_vertical_retrace: return "wait_vertical_retrace";
        case Service::copy_to_video_memory: return "copy_to_video_memory";
        case Service::read_keyboard_port: return "read_keyboard_port";
    }
    return "?";
}

Machine::Machine(Clock* clock)
    : clock_(clock ? clock : &own_clock_),
      memory_(new std::uint8_t[std::size_t(conventional_paragraphs) * 16]) {}

int Machine::run(void (*entry)()) {
    running_ = true;
    exit_code_ = 0;
    program_block_ = conventional_free_;
    allocated_ = 0;
    Machine* const outer = running_machine;
    running_machine = this;
    // The program leaves only through terminate_process, which jumps back
    // here. Nothing between here and there has a destructor to skip: the
    // program is plain code over fixed state.
    if (setjmp(exit_) == 0) {
        entry();
        // A program that falls off its end is ended as DOS would end it.
        exit_code_ = 0;
    }
    running_machine = outer;
    running_ = false;
    return exit_code_;
}

void Machine::report(Service service, std::uint32_t argument, bool succeeded) {
    if (observer_) observer_->called(service, argument, succeeded);
}

// ---- Display ---------------------------------------------------------------

void Machine::set_video_mode(platform::VideoMode mode) {
    mode_ = mode;
    // Setting a mode clears video memory. The BIOS also reloads its default
    // colours; entry 0, all the screen shows until the program sends its own,
    // is black in both.
    std::memset(vram_, 0, sizeof vram_);
    std::memset(dac_, 0, sizeof dac_);
    dac_index_ = 0;
    dac_component_ = 0;
    report(Service::set_video_mode, std::uint32_t(mode));
}

void Machine::port_out(std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case platform::pc::dac_write_index_port:
            dac_index_ = value;
            dac_component_ = 0;
            break;
        case platform::pc::dac_data_port:
            // The DAC collects red, green and blue, keeps 6 bits of each,
            // stores the entry on the third and moves to the next one.
            dac_latch_[dac_component_++] = value & platform::pc::dac_level_mask;
            if (dac_component_ == 3) {
                std::memcpy(dac_ + 3 * dac_index_, dac_latch_, 3);
                dac_component_ = 0;
                ++dac_index_;
            }
            break;
        default: break;
    }
}

std::uint8_t Machine::port_in(std::uint16_t port) {
    switch (port) {
        case platform::pc::input_status_port:
            return in_vertical_retrace(now()) ? platform::pc::vertical_retrace_bit : 0;
        case platform::pc::keyboard_data_port: return read_keyboard_latch();
        default: return 0xFF;  // nothing answers on an unused port
    }
}

void Machine::load_palette(const std::uint8_t (&dac)[platform::dac_bytes]) {
    // Index 0 to 3C8h, then 768 bytes to 3C9h: every entry once, each
    // component cut to 6 bits, and the index wrapped back to 0. The same as
    // the port writes one by one, without 768 calls every frame; the bytes
    // are cut eight at a time, each byte of a word on its own.
    static_assert(platform::dac_bytes % 8 == 0);
    constexpr std::uint64_t mask = std::uint64_t(platform::pc::dac_level_mask) * 0x0101010101010101u;
    for (int i = 0; i < platform::dac_bytes; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, dac + i, sizeof word);
        word &= mask;
        std::memcpy(dac_ + i, &word, sizeof word);
    }
    dac_index_ = 0;
    dac_component_ = 0;
    report(Service::load_palette, 0);
}

// ---- Time ------------------------------------------------------------------

std::uint64_t Machine::now() { return std::max(clock_->now(), busy_until_); }

bool Machine::in_vertical_retrace(std::uint64_t dot) const {
    const std::uint64_t in_refresh = dot % dots_per_refresh;
    return in_refresh >= retrace_start_dot && in_refresh < retrace_start_dot + retrace_dots;
}

std::uint64_t Machine::next_vertical_retrace(std::uint64_t dot) const {
    if (in_vertical_retrace(dot)) return dot;
    const std::uint64_t refresh_start = dot - dot % dots_per_refresh;
    const std::uint64_t this_refresh = refresh_start + retrace_start_dot;
    return dot < this_refresh ? this_refresh : this_refresh + dots_per_refresh;
}

void Machine::wait_vertical_retrace() {
    // The program polls the status register in a tight loop, so it sees bit 3
    // the moment the sync pulse starts. Instead of spinning, sleep to that
    // moment. A host that wakes late, even past the pulse's two lines, still
    // woke for this pulse: the program would have caught it, not the next.
    if (!(port_in(platform::pc::input_status_port) & platform::pc::vertical_retrace_bit)) {
        const std::uint64_t target = next_vertical_retrace(now());
        clock_->sleep_until(target);
        busy_until_ = std::max(busy_until_, target);
    }
    report(Service::wait_vertical_retrace, 0);
}

void Machine::copy_to_video_memory(const std::uint8_t* frame) {
    std::memcpy(vram_, frame, sizeof vram_);
    busy_until_ = now() + frame_copy_dots;
    ++frames_copied_;
    report(Service::copy_to_video_memory, 0);
}

// ---- Keyboard --------------------------------------------------------------

void Machine::receive_scan_code(std::uint8_t code) {
    std::lock_guard<std::mutex> lock(keyboard_mutex_);
    constexpr unsigned ring = platform::pc::keyboard_queue_codes + 1;
    if (latch_read_ && queue_length_ == 0) {
        latch_ = code;
        latch_read_ = false;
    } else if (queue_length_ < platform::pc::keyboard_queue_codes) {
        keyboard_queue_[(queue_first_ + queue_length_++) % ring] = code;
    } else if (queue_length_ == platform::pc::keyboard_queue_codes &&
               keyboard_queue_[(queue_first_ + queue_length_ - 1) % ring] != platform::pc::overrun_code) {
        // The keyboard's buffer is full: this code is lost, and the one after
        // the last it kept says so; further codes are lost without a word
        // until there is room again.
        keyboard_queue_[(queue_first_ + queue_length_++) % ring] = platform::pc::overrun_code;
    }
    if (code & platform::pc::break_bit) return;  // releases are not stored
    if (keyboard_buffer_.size() < keyboard_buffer_keys) keyboard_buffer_.push_back(code);
}

std::uint8_t Machine::read_keyboard_latch() {
    std::lock_guard<std::mutex> lock(keyboard_mutex_);
    const std::uint8_t value = latch_;
    latch_read_ = true;
    // The read frees the latch: the controller takes the next byte from the
    // keyboard, which the next read sees.
    if (queue_length_ > 0) {
        latch_ = keyboard_queue_[queue_first_];
        latch_read_ = false;
        queue_first_ = (queue_first_ + 1) % (platform::pc::keyboard_queue_codes + 1);
        --queue_length_;
    }
    return value;
}

std::uint8_t Machine::keyboard_latch() const {
    std::lock_guard<std::mutex> lock(keyboard_mutex_);
    return latch_;
}

std::vector<std::uint8_t> Machine::keyboard_queue() const {
    std::lock_guard<std::mutex> lock(keyboard_mutex_);
    std::vector<std::uint8_t> codes;
    for (unsigned i = 0; i < queue_length_; ++i)
        codes.push_back(keyboard_queue_[(queue_first_ + i) % (platform::pc::keyboard_queue_codes + 1)]);
    return codes;
}

std::vector<std::uint8_t> Machine::keyboard_buffer() const {
    std::lock_guard<std::mutex> lock(keyboard_mutex_);
    return keyboard_buffer_;
}

std::uint8_t Machine::read_keyboard_port() {
    if (observer_) observer_->before_keyboard_read(polls_);
    ++polls_;
    const std::uint8_t value = port_in(platform::pc::keyboard_data_port);
    report(Service::read_keyboard_port, value);
    return value;
}

// ---- DOS -------------------------------------------------------------------

void Machine::set_free_paragraphs(std::uint32_t paragraphs) {
    conventional_free_ = std::min(paragraphs, conventional_paragraphs);
}

void Machine::resize_memory_block(platform::Paragraphs size) {
    // The block can shrink, or grow into what is still free behind it.
    const bool fits = size <= conventional_free_ - allocated_;
    if (fits) program_block_ = size;
    report(Service::resize_memory_block, size, fits);
}

platform::Block Machine::allocate_memory(platform::Paragraphs size) {
    const std::uint32_t free = conventional_free_ - program_block_ - allocated_;
    if (size > free) {
        report(Service::allocate_memory, size, false);
        return platform::Block{nullptr};
    }
    std::uint8_t* const bytes = memory_.get() + std::size_t(program_block_ + allocated_) * 16;
    allocated_ += size;
    // A new block holds whatever the last program left there, never zeros
    // to rely on: noise, eight bytes at a time (a paragraph is two such).
    for (std::size_t i = 0; i < std::size_t(size) * 16; i += sizeof noise_) {
        noise_ = noise_ * 6364136223846793005u + 1442695040888963407u;
        const std::uint64_t word = noise_ ^ noise_ >> 29;
        std::memcpy(bytes + i, &word, sizeof word);
    }
    report(Service::allocate_memory, size, true);
    return platform::Block{bytes};
}

void Machine::print_dollar_string(const char* text) {
    const char* end = text;
    while (*end != '$') ++end;
    stdout_.append(text, end);
    if (stdout_fd_ >= 0) {
        for (const char* p = text; p < end;) {
            const ssize_t written = ::write(stdout_fd_, p, std::size_t(end - p));
            if (written <= 0) break;
            p += written;
        }
    }
    report(Service::print_dollar_string, std::uint32_t(end - text));
}

void Machine::terminate_process(std::uint8_t return_code) {
    exit_code_ = return_code;
    report(Service::terminate_process, return_code);
    std::longjmp(exit_, 1);
}

}  // namespace virtual_pc
