// phosphor-logo-check: the tests' logos, and any logo file, through the
// logo fitter, for the eye and for the WebAssembly comparison.
//
//   phosphor-logo-check sheets DIR      each test logo's source above its result, enlarged, as DIR/NAME.png
//   phosphor-logo-check cases DIR       each test logo's file, decoded pixels, options and fitted bytes
//   phosphor-logo-check jpegs DIR       JPEGs of every common kind, and their pixels as libjpeg-turbo reads
//   them phosphor-logo-check seeds DIR       small logo files of every kind, the fuzz target's seeds
//   phosphor-logo-check fit FILE OUT.png [--keep-pixels] [--dither none|ordered|diffuse]
//                                       [--background RRGGBB] [--key]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "host/image/image.hpp"
#include "host/logo/decode.hpp"
#include "host/logo/logo.hpp"
#include "host/logo/palette.hpp"
#include "host/logo/scale.hpp"
#include "platform/pc.hpp"
#include "support/logo_cases.hpp"
#include "support/logo_result.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
// Both the source view and the fitted area are enlarged by this factor, so one logo pixel is three
// sheet pixels wide in each and the two can be compared by eye.
constexpr int enlarge = 3;

// The directory has to exist already. If the file cannot be opened the stream is left failed, the
// write does nothing and the result is false.
bool write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// A file that cannot be opened comes back as an empty vector, with no error of its own; main then
// hands those bytes to logo::decode like any others.
Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// RGB rows of a picture being put together.
struct Sheet {
    int width, height;
    // Four bytes a pixel, row after row without padding, which is how sheet_png passes it on.
    // Alpha is set to 255 once, in the constructor, and put leaves it alone.
    Bytes rgba;
    Sheet(int w, int h) : width(w), height(h), rgba(std::size_t(w) * h * 4, 0) {
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            // The dark grey that stays visible as the margins, and wherever one picture is
            // narrower than the other.
            rgba[i] = rgba[i + 1] = rgba[i + 2] = 48;
            rgba[i + 3] = 255;
        }
    }
    // There is no bounds check: the caller must keep x and y inside the sheet, which sheet_png
    // does by sizing the sheet from both pictures and their margins.
    void put(int x, int y, const std::uint8_t* rgb) {
        std::uint8_t* p = rgba.data() + 4 * (std::size_t(y) * width + x);
        std::memcpy(p, rgb, 3);
    }
};

// The source as it should look: over the background colour, at square
// pixels, as wide as the fitted logo will be, enlarged.
logo::Image source_view(const logo::Image& source, const logo::Fitted& fitted, logo::Rgb background) {
    const int width = fitted.width * enlarge;
    logo::Image view;
    // A source wider than the target is scaled down with its proportions kept: 300 x 48 for a
    // target 240 wide becomes 240 x 38. The product is taken in 64 bits so that it cannot
    // overflow, and the height is held at 1 or more for very wide, flat sources.
    if (source.width > width) {
        view = logo::scale_down(
            source, {width, std::max(1, int(std::int64_t(source.height) * width / source.width))});
    } else {
        // At least 1 here, as the source is no wider than the target. Only whole factors are used,
        // so that each source pixel becomes an even square; the view may therefore fall short of
        // the target: 100 wide for 240 gives a factor of 2 and a view of 200, which sheet_png
        // centres.
        const int factor = width / source.width;
        view.width = source.width * factor;
        view.height = source.height * factor;
        view.rgba.resize(std::size_t(view.width) * view.height * 4);
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < view.width; ++x)
                std::memcpy(view.rgba.data() + 4 * (std::size_t(y) * view.width + x),
                            source.pixel(x / factor, y / factor), 4);
    }
    // The background is taken through to_levels and shown before the blend, so the source lies
    // over the colour those give, not over the raw option value.
    const logo::Rgb shown = logo::shown(logo::to_levels(background));
    for (std::size_t i = 0; i < view.rgba.size(); i += 4) {
        std::uint8_t* p = view.rgba.data() + i;
        const int a = p[3];
        // Adding 127 before the division rounds to nearest. Alpha 255 gives the pixel back
        // unchanged and alpha 0 gives the background exactly; 200 at alpha 128 over 0 is (25600 +
        // 127) / 255 = 100.
        p[0] = std::uint8_t((p[0] * a + shown.red * (255 - a) + 127) / 255);
        p[1] = std::uint8_t((p[1] * a + shown.green * (255 - a) + 127) / 255);
        p[2] = std::uint8_t((p[2] * a + shown.blue * (255 - a) + 127) / 255);
        p[3] = 255;
    }
    return view;
}

// The source above the fitted area as a 4:3 screen shows it.
Bytes sheet_png(const logo::Image& source, const logo::Fitted& fitted, const logo::Options& options) {
    const logo::Image view = source_view(source, fitted, options.background);
    // The whole logo area is drawn, not just the fitted part, so the logo's place in it shows too.
    // indices must hold area_width * area_rows entries. The code below takes the picture's size
    // from the result and does not work it out from the area.
    const image::IndexedImage result =
        image::scale_image(fitted.indices.data(), logo::area_width, logo::area_rows, enlarge, true);
    const int margin = 8;
    // Wide enough for the wider picture with a margin on either side; three margins in height go
    // above, between and below. Sheet::put relies on these sums.
    Sheet sheet(std::max(view.width, result.width) + 2 * margin, view.height + result.height + 3 * margin);
    const int view_left = (sheet.width - view.width) / 2;
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x) sheet.put(view_left + x, margin + y, view.pixel(x, y));
    // The result starts below the top margin, the view and the middle margin: under a view 38 high
    // that is row 38 + 16 = 54.
    const int top = view.height + 2 * margin, left = (sheet.width - result.width) / 2;
    for (int y = 0; y < result.height; ++y)
        for (int x = 0; x < result.width; ++x) {
            const std::uint8_t index = result.pixels[std::size_t(y) * result.width + x];
            // Each palette entry is three consecutive levels, red, green and blue, at DAC depth,
            // so they are widened to 8 bits for the PNG.
            const std::uint8_t* l = fitted.levels.data() + 3 * index;
            const std::uint8_t rgb[3] = {platform::pc::dac_to_8bit(l[0]), platform::pc::dac_to_8bit(l[1]),
                                         platform::pc::dac_to_8bit(l[2])};
            sheet.put(left + x, top + y, rgb);
        }
    return image::encode_rgba_png(sheet.width, sheet.height, sheet.rgba.data());
}

// One line of six fields parted by spaces: squash, dither, red, green, blue, key. Squashed,
// undithered and over {0, 0, 64} gives "1 none 0 0 64 0". Whatever reads the .options files
// depends on this order.
std::string options_line(const logo::Options& o) {
    const char* dither = o.dither == logo::Dither::none      ? "none"
                         : o.dither == logo::Dither::ordered ? "ordered"
                                                             : "diffuse";
    return std::to_string(int(o.squash)) + " " + dither + " " + std::to_string(o.background.red) + " " +
           std::to_string(o.background.green) + " " + std::to_string(o.background.blue) + " " +
           std::to_string(int(o.key_background)) + "\n";
}

// Returns the exit status, so that main can report and leave in one statement. Wrong usage has its
// own status, 2.
int fail(const std::string& what) {
    std::cerr << "phosphor-logo-check: " << what << "\n";
    return 1;
}

}  // namespace

// The first argument picks a mode, and each mode returns from within its own block. An unknown
// mode or a wrong number of arguments falls through them all to the usage text. The first failure
// ends the run, and files written before it stay.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && (args[0] == "sheets" || args[0] == "cases")) {
        const std::string dir = args[1];
        for (const logo_cases::Case& c : logo_cases::all()) {
            // The drawn picture is encoded and then decoded again, so what is fitted and written
            // below is what the decoder made of the file, not what was drawn.
            const Bytes file = c.file();
            logo::Image image;
            std::string error;
            if (!logo::decode(file.data(), file.size(), image, error)) return fail(c.name + ": " + error);
            const logo::Fitted fitted = logo::fit(image, c.options);
            const std::string base = dir + "/" + c.name;
            bool ok = true;
            if (args[0] == "sheets") {
                ok = write_file(base + ".png", sheet_png(image, fitted, c.options));
                std::cout << c.name << ": " << fitted.width << " x " << fitted.height << " at (" << fitted.x
                          << ", " << fitted.y << "), " << fitted.used_colours << " colours"
                          << (fitted.exact ? ", exact" : "") << "\n";
            } else {
                // The .rgba file opens with width and height, 16 bits each, low byte first, then
                // the pixels: 300 x 48 starts 44, 1, 48, 0. A side above 65535 would not fit.
                Bytes pixels{std::uint8_t(image.width), std::uint8_t(image.width >> 8),
                             std::uint8_t(image.height), std::uint8_t(image.height >> 8)};
                pixels.insert(pixels.end(), image.rgba.begin(), image.rgba.end());
                // The first byte of the PNG signature. The case table makes only PNG and JPEG
                // files, so anything else is named .jpg.
                const bool png = file[0] == 0x89;
                const std::string line = options_line(c.options);
                // Four files share the case's name; the chain stops at the first that cannot be
                // written.
                ok = write_file(base + (png ? ".png" : ".jpg"), file) && write_file(base + ".rgba", pixels) &&
                     write_file(base + ".options", Bytes(line.begin(), line.end())) &&
                     write_file(base + ".fitted", logo_result::bytes_of(fitted));
            }
            if (!ok) return fail("cannot write " + base);
        }
        return 0;
    }
    if (args.size() == 2 && args[0] == "jpegs") {
        // For holding another JPEG decoder (the maker page's) against this one.
        using logo_files::JpegKind;
        // In JpegKind's order: quality, horizontal and vertical sampling, progressive, grey, cmyk,
        // restart rows. The output files are named by describe, so a new kind must differ in that
        // text or it overwrites another's files.
        const JpegKind kinds[] = {
            {90, 2, 2},
            {90, 2, 1},
            {90, 1, 2},
            {90, 1, 1},
            {50, 2, 2},
            {98, 1, 1},
            {90, 2, 2, true},
            {90, 1, 1, true},
            {90, 1, 1, false, true},
            {90, 1, 1, true, true},
            {90, 2, 2, false, false, false, 1},
        };
        // 123 x 77 is a multiple of 8 in neither direction, so the blocks at the right and bottom
        // edges are only partly filled. The entry called "gradient" is the photograph at 640 x
        // 480, not gradient_art.
        const struct {
            const char* name;
            logo::Image image;
        } pictures[] = {{"photo", logo_cases::photo_art(123, 77)},
                        {"flat", logo_cases::flat_art()},
                        {"gradient", logo_cases::photo_art(640, 480)}};
        for (const auto& picture : pictures)
            for (const JpegKind& kind : kinds) {
                logo::Image source = picture.image;
                const Bytes file = logo_files::encode_jpeg(source, kind);
                logo::Image image;
                std::string error;
                // JPEG loses detail, so the pixels to compare with must come from decoding the
                // file, not from the source picture.
                if (!logo::decode(file.data(), file.size(), image, error)) return fail(error);
                Bytes pixels{std::uint8_t(image.width), std::uint8_t(image.width >> 8),
                             std::uint8_t(image.height), std::uint8_t(image.height >> 8)};
                pixels.insert(pixels.end(), image.rgba.begin(), image.rgba.end());
                const std::string base = args[1] + "/" + picture.name + "_" + logo_files::describe(kind);
                if (!write_file(base + ".jpg", file) || !write_file(base + ".rgba", pixels))
                    return fail("cannot write " + base);
            }
        return 0;
    }
    if (args.size() == 2 && args[0] == "seeds") {
        using logo_files::JpegKind;
        using logo_files::PngKind;
        // Column 0 is never drawn on, so there is a wholly transparent pixel from which encode_png
        // can take the transparent colour. The letter has one colour a row in at most seven rows,
        // so with the transparent one there are at most eight, few enough for the 4-bit palette.
        logo::Image tiny = logo_cases::canvas(9, 7, {0, 0, 0, 0});
        logo_cases::text(tiny, "b", 1, 0, 1, 1, [](int row, int, int) {
            return logo_cases::Rgba{std::uint8_t(40 * row), 200, 90, std::uint8_t(255 - 20 * row)};
        });
        const PngKind pngs[] = {{PNG_COLOR_TYPE_GRAY, 1},
                                {PNG_COLOR_TYPE_GRAY, 16, false, true},
                                {PNG_COLOR_TYPE_RGB, 8, false, true},
                                {PNG_COLOR_TYPE_PALETTE, 4, true, true},
                                {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
                                {PNG_COLOR_TYPE_RGB_ALPHA, 16, true}};
        for (const PngKind& kind : pngs)
            if (!write_file(args[1] + "/" + logo_files::describe(kind) + ".png",
                            logo_files::encode_png(tiny, kind)))
                return fail("cannot write into " + args[1]);
        // 24 is one and a half of the 16-pixel blocks that 4:2:0 is coded in, so even this small
        // file has a partly filled block.
        const logo::Image photo = logo_cases::photo_art(24, 16);
        for (const JpegKind& kind :
             {JpegKind{80, 2, 2}, JpegKind{80, 1, 1, true}, JpegKind{80, 1, 1, false, true}})
            if (!write_file(args[1] + "/" + logo_files::describe(kind) + ".jpg",
                            logo_files::encode_jpeg(photo, kind)))
                return fail("cannot write into " + args[1]);
        return 0;
    }
    if (args.size() >= 3 && args[0] == "fit") {
        logo::Options options;
        // The two paths have fixed places, so options start at the fourth argument. An option that
        // takes a value steps i past it; given last, without its value, it fails the i + 1 test
        // and is reported as unknown.
        for (std::size_t i = 3; i < args.size(); ++i) {
            if (args[i] == "--keep-pixels") {
                options.squash = false;
            } else if (args[i] == "--key") {
                options.key_background = true;
            } else if (args[i] == "--dither" && i + 1 < args.size()) {
                const std::string d = args[++i];
                // Any word other than "ordered" or "diffuse" means no dithering, without an error.
                options.dither = d == "ordered"   ? logo::Dither::ordered
                                 : d == "diffuse" ? logo::Dither::diffuse
                                                  : logo::Dither::none;
            } else if (args[i] == "--background" && i + 1 < args.size()) {
                // Read as one hexadecimal number and split into bytes: ff8000 gives 255, 128, 0.
                // Digits above the lowest six are dropped by the casts.
                const unsigned long v = std::stoul(args[++i], nullptr, 16);
                options.background = {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
            } else {
                return fail("unknown option " + args[i]);
            }
        }
        const Bytes file = read_file(args[1]);
        logo::Image image;
        std::string error;
        if (!logo::decode(file.data(), file.size(), image, error)) return fail(args[1] + ": " + error);
        const logo::Fitted fitted = logo::fit(image, options);
        std::cout << fitted.width << " x " << fitted.height << ", " << fitted.used_colours << " colours\n";
        return write_file(args[2], sheet_png(image, fitted, options)) ? 0 : fail("cannot write " + args[2]);
    }
    std::cerr << "usage: phosphor-logo-check sheets DIR | cases DIR | jpegs DIR | seeds DIR | fit FILE "
                 "OUT.png [options]\n";
    return 2;
}
