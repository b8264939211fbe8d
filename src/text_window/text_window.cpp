// Placeholder until the text window lands.
#include "text_window/text_window.hpp"

#include "platform/platform.hpp"

namespace text_window {

void build_text_box(std::uint8_t* text_layer) { __builtin_memset(text_layer, 0, 64000); }
void derive_palette(assets::Palette&) {}
void update_text_window(Typewriter&, assets::Palette& palette, std::uint8_t*) {
    platform::load_palette(palette.rgb);
}

}  // namespace text_window
