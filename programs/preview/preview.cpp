// phosphor-preview FRAME.raw FILE.png: the web page's link preview from one
// record of phosphor-capture --dump (the frame's pixels, then its DAC), for
// the build (scripts/web-images.sh); not installed.
#include "programs/preview/preview.hpp"

#include <exception>
#include <fstream>
#include <iterator>

#include "host/arguments/fault.hpp"
#include "host/drawing/preview.hpp"
#include "host/image/image.hpp"
#include "host/output/output_file.hpp"
#include "platform/platform.hpp"

namespace preview {

namespace {

constexpr const char* program_name = "phosphor-preview";

}  // namespace

// The output stream is left unnamed because nothing is printed on success; the result is the file,
// and faults go to err.
int run(const std::vector<std::string>& arguments, std::ostream&, std::ostream& err) {
    if (arguments.size() != 2) {
        err << "usage: phosphor-preview FRAME.raw FILE.png (one record of phosphor-capture --dump)\n";
        return arguments::exit_usage;
    }
    std::ifstream in(arguments[0], std::ios::binary);
    if (!in) return arguments::report(err, program_name, arguments::failure("cannot read " + arguments[0]));
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> record((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    // The size must match exactly, since the code below takes the DAC from a fixed offset with no
    // further check. For 320 x 200 pixels and 768 DAC bytes that is 64768; a dump of two frames is
    // refused too.
    if (record.size() != platform::screen_bytes + platform::dac_bytes) {
        return arguments::report(
            err, program_name,
            arguments::failure(arguments[0] + " is not one frame of phosphor-capture --dump (" +
                               std::to_string(platform::screen_bytes + platform::dac_bytes) + " bytes)"));
    }
    try {
        output::write_whole_file(arguments[1], image::encode_png(drawing::link_preview(record.data()),
                                                                 record.data() + platform::screen_bytes,
                                                                 image::PngPacking::smallest));
    } catch (const std::exception& error) {
        // Any standard exception from drawing, encoding or writing becomes one line on err and the
        // failure's exit status.
        return arguments::report(err, program_name, arguments::failure(error.what()));
    }
    return arguments::exit_success;
}

}  // namespace preview
