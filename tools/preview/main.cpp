// phosphor-preview FRAME.raw FILE.png: the web page's link preview from one
// record of phosphor-capture --dump (the frame's pixels, then its DAC), for
// the build (scripts/web-images.sh); not installed.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

#include "capture/image.hpp"
#include "capture/output_file.hpp"
#include "platform/platform.hpp"
#include "preview/preview.hpp"

// Exits with 2 for wrong usage and 1 for a failure, after one line on stderr.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: phosphor-preview FRAME.raw FILE.png (one record of phosphor-capture --dump)\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "phosphor-preview: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<std::uint8_t> record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size must match exactly, 64,768 bytes for 64,000 pixels and 768 DAC bytes, so a dump of
    // two frames is refused. The pointers into the record below rely on this check.
    if (record.size() != platform::screen_bytes + platform::dac_bytes) {
        std::fprintf(stderr, "phosphor-preview: %s is not one frame of phosphor-capture --dump (%zu bytes)\n", argv[1],
                     std::size_t(platform::screen_bytes + platform::dac_bytes));
        return 1;
    }
    try {
        // The preview still holds palette indices, so the frame's own DAC, which starts right
        // after the pixels, supplies its colours.
        const std::vector<std::uint8_t> png =
            capture::encode_png(preview::link_preview(record.data()), record.data() + platform::screen_bytes,
                                capture::PngPacking::smallest);
        capture::OutputFile file(argv[2]);
        file.write(png.data(), png.size());
        // The data is completed before publish() puts it in place; an exception from either ends
        // in the handler below.
        file.finish();
        file.publish();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "phosphor-preview: %s\n", error.what());
        return 1;
    }
    return 0;
}
