// phosphor-icon SIZE FILE: the desktop icon as a SIZE x SIZE PNG, for the
// build, which installs one at each size of the icon theme.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "capture/image.hpp"
#include "capture/output_file.hpp"
#include "icon/icon.hpp"

int main(int argc, char** argv) {
    char* end = nullptr;
    const long size = argc == 3 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 3 || end == argv[1] || *end != '\0' || size < icon::min_size || size > icon::max_size) {
        std::fprintf(stderr, "usage: phosphor-icon SIZE FILE.png (SIZE %d to %d)\n", icon::min_size, icon::max_size);
        return 2;
    }
    try {
        const icon::RgbaImage image = icon::render_icon(int(size));
        const std::vector<std::uint8_t> png = capture::encode_rgba_png(image.width, image.height, image.pixels.data());
        capture::OutputFile file(argv[2]);
        file.write(png.data(), png.size());
        file.finish();
        file.publish();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "phosphor-icon: %s\n", error.what());
        return 1;
    }
    return 0;
}
