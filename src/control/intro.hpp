// The program's spine: start-up, the frame loop with its fixed order of
// passes, and shutdown.
#pragma once

#include <array>
#include <cstdint>

#include "assets/advert.hpp"
#include "assets/palette.hpp"
#include "background/waves.hpp"
#include "platform/platform.hpp"
#include "text_window/text_window.hpp"

namespace control {

// Sizes of the five work buffers, in the order they are claimed.
inline constexpr platform::Paragraphs program_block_paragraphs = 6400;
inline constexpr platform::Paragraphs mosaic_paragraphs = 4000;
inline constexpr platform::Paragraphs row_wave_paragraphs = 4000;
inline constexpr platform::Paragraphs column_wave_paragraphs = 5000;
inline constexpr platform::Paragraphs frame_paragraphs = 5000;
inline constexpr platform::Paragraphs text_layer_paragraphs = 5000;

// Printed instead of running when the buffers cannot be had; DOS ends the
// string at the '$'.
inline constexpr std::array<char, 8> failure_message{'S', 'I', 'C', 'K', '?', '\n', '\r', '$'};
// The exit code after the failure message; Esc ends the intro with 0.
inline constexpr std::uint8_t failure_exit_code = 1;

struct Buffers {
    std::uint8_t* mosaic_buffer;
    std::uint8_t* row_wave_buffer;
    std::uint8_t* column_wave_buffer;
    std::uint8_t* frame_buffer;
    std::uint8_t* text_layer;
};

// Everything that lives for the whole run, as stored in the executable; the
// palette starts as the stored palette of the advert (load_program).
struct Program {
    Buffers buffers;
    background::WaveState waves;
    text_window::Typewriter typewriter;
    assets::Palette palette;
};

inline constexpr Program initial_program{
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    background::initial_waves,
    text_window::initial_typewriter,
    {},
};

// The run's state.
extern Program program;

// The advert the intro plays: its picture, stored palette and message. Each
// platform sets it before start_up (the built-in block, or one read from a
// file) and then calls load_program.
extern assets::Tables advert;

// Puts the stored values back, as a fresh load of the executable would, with
// the stored palette of the current advert. A host that runs the intro more
// than once in one process calls it before each run.
void load_program();

// Makes `tables` the advert the intro plays and calls load_program.
void load_advert(const assets::Tables& tables);

// The entry point: sets the display up, claims the buffers and runs the loop.
// Should a buffer not be had, it puts the text mode back, prints
// failure_message and ends the process with failure_exit_code.
[[noreturn]] void start_up();
// Runs frames until the poll after a frame reads the scan code of Esc.
void run_frame_loop();
// Puts the text mode back and ends the process with code 0.
[[noreturn]] void shut_down();

}  // namespace control
