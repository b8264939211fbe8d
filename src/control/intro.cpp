#include "control/intro.hpp"

#include "background/compose.hpp"
#include "background/zoom.hpp"

namespace control {

Program program = initial_program;
assets::Tables advert = {0, nullptr, nullptr, nullptr, nullptr};

void load_program() {
    program = initial_program;
    __builtin_memcpy(program.palette.rgb, advert.palette, sizeof program.palette.rgb);
}

void load_advert(const assets::Tables& tables) {
    advert = tables;
    load_program();
}

namespace {

// Without its buffers the intro cannot run. The text mode goes back first,
// because setting a mode clears the screen and would wipe the message; the
// exit code tells a batch file that the intro did not run.
[[noreturn]] void fail() {
    platform::set_video_mode(platform::VideoMode::text_80x25);
    platform::print_dollar_string(failure_message.data());
    platform::terminate_process(failure_exit_code);
}

// Claims one buffer; the first failure ends start-up before any other block
// is asked for.
std::uint8_t* claim(platform::Paragraphs size) {
    const platform::Block block = platform::allocate_memory(size);
    if (block.failed()) fail();
    return block.bytes;
}

}  // namespace

void start_up() {
    platform::set_video_mode(platform::VideoMode::graphics_320x200);
    platform::resize_memory_block(program_block_paragraphs);

    Buffers& buffers = program.buffers;
    buffers.mosaic_buffer = claim(mosaic_paragraphs);
    buffers.row_wave_buffer = claim(row_wave_paragraphs);
    buffers.column_wave_buffer = claim(column_wave_paragraphs);
    buffers.frame_buffer = claim(frame_paragraphs);
    buffers.text_layer = claim(text_layer_paragraphs);

    text_window::build_text_box(buffers.text_layer);
    text_window::derive_palette(program.palette, assets::tint_of(advert.window));
    platform::load_palette(program.palette.rgb);

    run_frame_loop();
    shut_down();
}

void run_frame_loop() {
    const Buffers& buffers = program.buffers;
    background::ZoomState zoom = background::initial_zoom;
    for (;;) {
        background::render_mosaic(zoom, advert.picture, buffers.mosaic_buffer);
        background::apply_row_wave(program.waves, buffers.mosaic_buffer, buffers.row_wave_buffer);
        background::apply_column_wave(program.waves, buffers.row_wave_buffer, buffers.column_wave_buffer);
        background::tile_frame(buffers.column_wave_buffer, buffers.frame_buffer);
        text_window::update_text_window(program.typewriter, program.palette, advert, buffers.text_layer);
        background::overlay_text_layer(buffers.text_layer, buffers.frame_buffer);
        background::present_frame(buffers.frame_buffer);
        background::step_zoom(zoom);
        // The controller keeps the last byte it received, so Esc held down
        // reads as 1 until another key's code or its own release arrives.
        if (platform::read_keyboard_port() == platform::pc::esc_make_code) return;
    }
}

void shut_down() {
    platform::set_video_mode(platform::VideoMode::text_80x25);
    platform::terminate_process(0);
}

}  // namespace control
