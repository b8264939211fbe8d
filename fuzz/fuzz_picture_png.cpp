// A picture as a PNG file from anyone's paint program, fed to libpng as raw
// bytes: read_picture_png either accepts it with a picture and palette that
// keep their rules and that the capture tool's own PNG form gives back
// exactly, or refuses it with one line.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "host/png/picture_png.hpp"
#include "assets/rules.hpp"
#include "host/image/image.hpp"
#include "contract.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    png::PictureTables tables;
    assets::Diagnostic diagnostic;
    if (!png::read_picture_png(data, size, tables, diagnostic)) {
        fuzz::expect_refusal(diagnostic);
        fuzz::expect(diagnostic.line == 0, "a PNG file has no lines to blame");
        return 0;
    }
    assets::Diagnostic check;
    fuzz::expect(assets::check_palette(tables.palette.data(), check), "an accepted palette keeps its rules");
    fuzz::expect(assets::check_picture(tables.picture.data(), check), "an accepted picture keeps its rules");

    std::vector<std::uint8_t> again;
    try {
        const image::IndexedImage image = image::scale_image(tables.picture.data(), assets::picture_width,
                                                                 assets::picture_height, 1, false);
        again = image::encode_png(image, tables.palette.data());
    } catch (const std::exception&) {
        fuzz::broken("an accepted picture can be written as a PNG file");
    }
    png::PictureTables reread;
    fuzz::expect(png::read_picture_png(again.data(), again.size(), reread, check),
                 "an accepted picture written back is accepted");
    fuzz::expect(reread.picture == tables.picture && reread.palette == tables.palette,
                 "an accepted picture written back reads the same");
    return 0;
}
