// phosphor-test-advert DIR: the inputs of another advert for the system
// tests, written as phosphor-make reads them: DIR/message.txt with another
// board and slogan (one line at position 0), DIR/picture.png with one logo
// pixel and one pixel of the glyph 'b' changed. Every rule still holds.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/advert/message_text.hpp"
#include "assets/advert.hpp"
#include "assets/rules.hpp"
#include "host/image/image.hpp"

namespace {

bool write_file(const std::string& path, const void* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file != nullptr && std::fwrite(data, 1, size, file) == size;
    return (file == nullptr || std::fclose(file) == 0) && written;
}

void set_line(std::uint8_t* scroll_text, int line, int at, const char* text) {
    std::uint8_t* bytes = scroll_text + (line / 6) * 121 + (line % 6) * 20;
    std::memset(bytes, ' ', 19);
    std::memcpy(bytes + at, text, std::strlen(text));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const assets::Tables builtin = assets::tables_of_block(assets::builtin_block);

    std::uint8_t scroll_text[assets::scroll_text_bytes];
    std::memcpy(scroll_text, builtin.scroll_text, sizeof scroll_text);
    set_line(scroll_text, 1, 2, "bobs bbs");
    set_line(scroll_text, 6, 0, "a brand new");
    set_line(scroll_text, 7, 3, "bulletin");

    std::vector<std::uint8_t> picture(builtin.picture, builtin.picture + assets::picture_bytes);
    picture[30 * assets::picture_width + 100] = picture[30 * assets::picture_width + 100] == 9 ? 10 : 9;
    // Glyph 'b', cell 1: the middle of its bowl.
    const int glyph_pixel = (assets::font_strip_row + 3) * assets::picture_width + 1 * assets::glyph_width + 3;
    picture[glyph_pixel] = picture[glyph_pixel] == 0 ? assets::glyph_ink : 0;

    assets::Diagnostic diagnostic;
    if (!assets::check_scroll_text(scroll_text, diagnostic) || !assets::check_picture(picture.data(), diagnostic)) {
        std::fprintf(stderr, "the test advert breaks a rule: %s\n", diagnostic.rule);
        return 1;
    }
    const std::string message = advert::message_text(scroll_text);
    const std::vector<std::uint8_t> png = image::encode_png(
        image::scale_image(picture.data(), assets::picture_width, assets::picture_height, 1, false),
        builtin.palette);
    if (!write_file(dir + "/message.txt", message.data(), message.size()) ||
        !write_file(dir + "/picture.png", png.data(), png.size())) {
        std::fprintf(stderr, "cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
