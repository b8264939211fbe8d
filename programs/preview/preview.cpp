// phosphor-preview FRAME.raw FILE.png: the web page's link preview from one
// record of phosphor-capture --dump (the frame's pixels, then its DAC), for
// the build (scripts/web-images.sh); not installed.
#include "programs/preview/preview.hpp"

#include <exception>
#include <fstream>
#include <iterator>

#include "host/drawing/preview.hpp"
#include "host/image/image.hpp"
#include "host/output/output_file.hpp"
#include "platform/platform.hpp"

namespace preview {

int run(const std::vector<std::string>& arguments, std::ostream&, std::ostream& err) {
    if (arguments.size() != 2) {
        err << "usage: phosphor-preview FRAME.raw FILE.png (one record of phosphor-capture --dump)\n";
        return exit_usage;
    }
    std::ifstream in(arguments[0], std::ios::binary);
    if (!in) {
        err << "phosphor-preview: cannot read " << arguments[0] << '\n';
        return exit_failure;
    }
    const std::vector<std::uint8_t> record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (record.size() != platform::screen_bytes + platform::dac_bytes) {
        err << "phosphor-preview: " << arguments[0] << " is not one frame of phosphor-capture --dump ("
            << platform::screen_bytes + platform::dac_bytes << " bytes)\n";
        return exit_failure;
    }
    try {
        const std::vector<std::uint8_t> png =
            image::encode_png(drawing::link_preview(record.data()), record.data() + platform::screen_bytes,
                              image::PngPacking::smallest);
        output::OutputFile file(arguments[1]);
        file.write(png.data(), png.size());
        file.finish();
        file.publish();
    } catch (const std::exception& error) {
        err << "phosphor-preview: " << error.what() << '\n';
        return exit_failure;
    }
    return exit_success;
}

}  // namespace preview
