// phosphor-test-advert: other adverts for the system tests.
//   phosphor-test-advert DIR
//       The inputs of another advert, written as phosphor-make reads them:
//       DIR/message.txt with another board and slogan (one line at position
//       0), DIR/picture.png with one logo pixel and one pixel of the glyph
//       'b' changed. Every rule of the built-in advert still holds.
//   phosphor-test-advert adverts DIR
//       Version-2 blocks of what only a made advert holds (support/
//       made_advert.hpp), DIR/NAME.advert each, their names on standard
//       output.
//   phosphor-test-advert carry ADVERT FILE OUT
//       FILE (a DOS program, or a program that carries the plain block such
//       as phosphor.wasm) carrying the advert of ADVERT instead of its own.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/advert.hpp"
#include "assets/rules.hpp"
#include "host/advert/advert_file.hpp"
#include "host/advert/message_text.hpp"
#include "host/png/template.hpp"
#include "support/made_advert.hpp"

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

// The first fault of a table, or none.
template <typename Check>
bool kept(Check check) {
    assets::Diagnostic first;
    assets::Faults faults(&first, 1);
    check(faults);
    if (faults.count() > 0) std::fprintf(stderr, "the test advert breaks a rule: %s\n", first.rule);
    return faults.count() == 0;
}

int write_adverts(const std::string& dir) {
    for (const made::Advert& advert : made::adverts()) {
        if (!kept([&](assets::Faults& faults) { assets::custom_faults(advert.tables(), faults); })) return 1;
        const advert::Block block = advert::block_of(advert.tables());
        if (!write_file(dir + "/" + advert.name + ".advert", block.bytes.data(), block.size)) {
            std::fprintf(stderr, "cannot write into %s\n", dir.c_str());
            return 1;
        }
        std::printf("%s\n", advert.name.c_str());
    }
    return 0;
}

int carry(const std::string& advert_file, const std::string& program_file, const std::string& out) {
    advert::Block block;
    std::string error;
    std::vector<std::uint8_t> program;
    if (!advert::read_advert_file(advert_file, block, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    {
        std::FILE* file = std::fopen(program_file.c_str(), "rb");
        if (file == nullptr) {
            std::fprintf(stderr, "cannot read %s\n", program_file.c_str());
            return 1;
        }
        for (int c; (c = std::fgetc(file)) != EOF;) program.push_back(std::uint8_t(c));
        std::fclose(file);
    }
    std::string plain_error;
    if (!advert::replace_block(program, block, program_file, plain_error) &&
        !advert::replace_packed(program, block, program_file, error)) {
        std::fprintf(stderr, "%s\n", plain_error.c_str());
        return 1;
    }
    if (!write_file(out, program.data(), program.size())) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "adverts") return write_adverts(argv[2]);
    if (argc == 5 && std::string(argv[1]) == "carry") return carry(argv[2], argv[3], argv[4]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR | adverts DIR | carry ADVERT FILE OUT\n", argv[0]);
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
    const int glyph_pixel =
        (assets::font_strip_row + 3) * assets::picture_width + 1 * assets::glyph_width + 3;
    picture[glyph_pixel] = picture[glyph_pixel] == 0 ? assets::glyph_ink : 0;

    if (!kept([&](assets::Faults& faults) {
            assets::classic_message_faults(scroll_text, sizeof scroll_text, faults);
        }) ||
        !kept([&](assets::Faults& faults) { assets::classic_picture_faults(picture.data(), faults); }))
        return 1;
    const std::string message = advert::message_text(scroll_text, sizeof scroll_text);
    const assets::Tables changed{1, picture.data(), builtin.palette, builtin.window, scroll_text};
    const std::vector<std::uint8_t> png = png::template_of(changed)[0].bytes;
    if (!write_file(dir + "/message.txt", message.data(), message.size()) ||
        !write_file(dir + "/picture.png", png.data(), png.size())) {
        std::fprintf(stderr, "cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
