// phosphor-icon SIZE FILE: the desktop icon as a SIZE x SIZE PNG, for the
// build, which installs one at each size of the icon theme.
#include "programs/icon/icon.hpp"

#include <cstdlib>
#include <exception>

#include "host/arguments/fault.hpp"
#include "host/drawing/icon.hpp"
#include "host/image/image.hpp"
#include "host/output/output_file.hpp"

namespace icon {

int run(const std::vector<std::string>& arguments, std::ostream&, std::ostream& err) {
    char* end = nullptr;
    const char* text = arguments.size() == 2 ? arguments[0].c_str() : "";
    const long size = std::strtol(text, &end, 10);
    if (arguments.size() != 2 || end == text || *end != '\0' || size < drawing::icon_min_size ||
        size > drawing::icon_max_size) {
        err << "usage: phosphor-icon SIZE FILE.png (SIZE " << drawing::icon_min_size << " to "
            << drawing::icon_max_size << ")\n";
        return arguments::exit_usage;
    }
    try {
        const drawing::RgbaImage image = drawing::render_icon(int(size));
        output::write_whole_file(arguments[1],
                                 image::encode_rgba_png(image.width, image.height, image.pixels.data()));
    } catch (const std::exception& error) {
        return arguments::report(err, "phosphor-icon", arguments::failure(error.what()));
    }
    return arguments::exit_success;
}

}  // namespace icon
