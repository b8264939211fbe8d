// Placeholder passes until the background effect lands.
#include "background/compose.hpp"
#include "background/waves.hpp"
#include "background/zoom.hpp"
#include "platform/platform.hpp"

namespace background {

void render_mosaic(const ZoomState&, const std::uint8_t*, std::uint8_t*) {}
void step_zoom(ZoomState&) {}
void apply_row_wave(WaveState&, const std::uint8_t*, std::uint8_t*) {}
void apply_column_wave(WaveState&, const std::uint8_t*, std::uint8_t*) {}
void tile_frame(const std::uint8_t*, std::uint8_t* frame_buffer) {
    __builtin_memset(frame_buffer, 16, platform::screen_bytes);
}
void overlay_text_layer(const std::uint8_t*, std::uint8_t*) {}

void present_frame(const std::uint8_t* frame_buffer) {
    platform::wait_vertical_retrace();
    platform::copy_to_video_memory(frame_buffer);
}

}  // namespace background
