#include "host/png/picture_png.hpp"

#include <vector>

#include "host/advert/rule_text.hpp"
#include "host/logo/decode.hpp"
#include "host/png/png_parts.hpp"

namespace png {

bool read_picture_png(const std::uint8_t* bytes, std::size_t size, PictureTables& tables,
                      assets::Faults& faults) {
    // Any kind of PNG, read as libpng expands it (host/logo): a paint
    // program may save the picture as RGB or grey as well as indexed.
    logo::Image image;
    std::string error;
    // libpng spends a tenth of a microsecond on each chunk, even unread.
    if (size >= signature_bytes && chunks_of(bytes, size).count > max_chunks) {
        advert::fail(faults.add(), "the file has more than %d chunks, far more than a picture needs",
                     max_chunks);
        return false;
    }
    if (size < signature_bytes || !logo::decode_png(bytes, size, image, error)) {
        assets::Diagnostic& fault = faults.add();
        advert::fail(fault, "");
        advert::append(fault, size < signature_bytes ? "not a PNG file" : error.c_str());
        return false;
    }
    if (image.width != assets::picture_width || image.height != assets::picture_height) {
        advert::fail(faults.add(), "the picture must be %d x %d pixels, not %d x %d", assets::picture_width,
                     assets::picture_height, image.width, image.height);
        return false;
    }
    std::vector<std::uint8_t> rgb(3 * std::size_t(assets::picture_bytes));
    for (std::size_t i = 0; i < std::size_t(assets::picture_bytes); ++i)
        for (int c = 0; c < 3; ++c) rgb[3 * i + std::size_t(c)] = image.rgba[4 * i + std::size_t(c)];
    return picture_from_colours(rgb.data(), tables, faults);
}

}  // namespace png
