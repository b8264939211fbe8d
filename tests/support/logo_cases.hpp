// The logos the tests make, of the kinds a sysop has: flat pixel art, a
// gradient, an anti-aliased outline on transparency, a photograph, one far
// larger than the area, grey ones, a 16-bit one and JPEGs. Each is drawn
// here (its lettering in the intro's own font) and written as a file, so
// that the whole way from file to fitted logo is what is tested.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "assets/layout.hpp"
#include "host/logo/logo.hpp"
#include "support/builtin_advert.hpp"
#include "support/case_names.hpp"
#include "support/logo_files.hpp"

namespace logo_cases {

using logo::Image;
using Bytes = std::vector<std::uint8_t>;

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

inline Image canvas(int width, int height, Rgba fill) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = fill.r;
        image.rgba[i + 1] = fill.g;
        image.rgba[i + 2] = fill.b;
        image.rgba[i + 3] = fill.a;
    }
    return image;
}

inline void put(Image& image, int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    std::uint8_t* p = image.rgba.data() + 4 * (std::size_t(y) * image.width + x);
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

// Whether the intro's font inks pixel (column, row) of character c's cell.
inline bool ink(char c, int column, int row) {
    const char* at = std::find(assets::font_order, assets::font_order + assets::glyph_cells, c);
    if (at == assets::font_order + assets::glyph_cells) return false;
    const int cell = int(at - assets::font_order);
    return builtin::picture[std::size_t(assets::font_strip_row + row) * assets::picture_width +
                            cell * assets::glyph_width + column] == assets::glyph_ink;
}

inline int text_width(const std::string& text, int scale) {
    return int(text.size()) * assets::glyph_width * scale;
}

// Text from (x, y), each font pixel `sx` by `sy`; `colour(font_row, x, y)` colours each pixel.
template <class Colour>
void text(Image& image, const std::string& words, int x, int y, int sx, int sy, Colour colour) {
    for (std::size_t i = 0; i < words.size(); ++i)
        for (int row = 0; row < assets::glyph_height; ++row)
            for (int column = 0; column < assets::glyph_width; ++column)
                if (ink(words[i], column, row))
                    for (int dy = 0; dy < sy; ++dy)
                        for (int dx = 0; dx < sx; ++dx) {
                            const int px = x + (int(i) * assets::glyph_width + column) * sx + dx,
                                      py = y + row * sy + dy;
                            put(image, px, py, colour(row, px, py));
                        }
}

// A mask drawn `factor` times larger, brought down to alpha by counting
// the covered subpixels: anti-aliased edges.
inline std::vector<std::uint8_t> coverage(const std::vector<bool>& fine, int width, int height, int factor) {
    std::vector<std::uint8_t> alpha(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int covered = 0;
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx)
                    covered += fine[std::size_t(y * factor + dy) * width * factor + x * factor + dx];
            alpha[std::size_t(y) * width + x] =
                std::uint8_t((covered * 255 + factor * factor / 2) / (factor * factor));
        }
    return alpha;
}

// The mask grown by `radius` in every direction (a square pen): across,
// then down.
inline std::vector<bool> grown(const std::vector<bool>& mask, int width, int height, int radius) {
    auto pass = [&](const std::vector<bool>& in, int dx, int dy) {
        std::vector<bool> out(in.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                bool any = false;
                for (int d = -radius; d <= radius && !any; ++d) {
                    const int xx = x + d * dx, yy = y + d * dy;
                    any = xx >= 0 && xx < width && yy >= 0 && yy < height && in[std::size_t(yy) * width + xx];
                }
                out[std::size_t(y) * width + x] = any;
            }
        return out;
    };
    return pass(pass(mask, 1, 0), 0, 1);
}

// ---- The logos ---------------------------------------------------------------

// Six flat colours: lettering in three bands, a shadow, an underline, black.
inline Image flat_art(Rgba paper = {0, 0, 0, 255}) {
    Image image = canvas(300, 48, paper);
    const int scale_x = 4, scale_y = 6, width = text_width("phosphor", scale_x);
    const int x = (300 - width) / 2 + 2;
    text(image, "phosphor", x + 3, 4, scale_x, scale_y, [](int, int, int) { return Rgba{85, 85, 170}; });
    text(image, "phosphor", x, 1, scale_x, scale_y, [](int row, int, int) {
        return row < 2 ? Rgba{255, 255, 85} : row < 4 ? Rgba{255, 170, 0} : Rgba{170, 85, 0};
    });
    for (int y = 42; y < 45; ++y)
        for (int px = x; px < x + width - 8; ++px) put(image, px, y, {255, 0, 0});
    return image;
}

// Lettering shaded from pale yellow to deep red, across from warm to cool,
// on transparency.
inline Image gradient_art() {
    Image image = canvas(300, 48, {0, 0, 0, 0});
    const int scale_x = 4, scale_y = 7;
    text(image, "phosphor", (300 - text_width("phosphor", scale_x)) / 2 + 2, 3, scale_x, scale_y,
         [](int, int x, int y) {
             const int t = y * 255 / 47, s = x * 255 / 299;
             return Rgba{std::uint8_t(255 - t / 5), std::uint8_t(std::max(0, 240 - t * 3 / 4 - s / 6)),
                         std::uint8_t(std::clamp(150 - t + s / 3, 0, 255)), 255};
         });
    return image;
}

// A cyan outline around white lettering, both anti-aliased, on transparency;
// shaded, the outline runs from cyan to magenta across.
inline Image outline_art(bool shaded = false) {
    const int width = 300, height = 56, factor = 4, scale = 5;
    const int fw = width * factor, fh = height * factor;
    std::vector<bool> letters(std::size_t(fw) * fh);
    const std::string words = "retro";
    const int left = (fw - text_width(words, scale * factor)) / 2 + 3 * factor, top = 8 * factor;
    for (std::size_t i = 0; i < words.size(); ++i)
        for (int row = 0; row < assets::glyph_height; ++row)
            for (int column = 0; column < assets::glyph_width; ++column) {
                if (!ink(words[i], column, row)) continue;
                // Each font pixel a disc: round, anti-aliased strokes.
                const int cx =
                    left + (int(i) * assets::glyph_width + column) * scale * factor + scale * factor / 2;
                const int cy = top + row * scale * factor * 6 / 5 + scale * factor / 2;
                const int r = scale * factor * 4 / 5;
                for (int y = cy - r; y <= cy + r; ++y)
                    for (int x = cx - r; x <= cx + r; ++x)
                        if (x >= 0 && y >= 0 && x < fw && y < fh &&
                            (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                            letters[std::size_t(y) * fw + x] = true;
            }
    const std::vector<bool> ring = grown(letters, fw, fh, 3 * factor);
    const std::vector<std::uint8_t> inside = coverage(letters, width, height, factor);
    const std::vector<std::uint8_t> outside = coverage(ring, width, height, factor);
    Image image = canvas(width, height, {0, 0, 0, 0});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * width + x;
            // White over cyan by the letters' coverage; alpha from the ring's.
            const int w = inside[i], shade = shaded ? x * 255 / (width - 1) : 0;
            const int green = 255 - shade;
            put(image, x, y,
                {std::uint8_t(w + (255 - w) * shade / 255), std::uint8_t(green + (255 - green) * w / 255),
                 255, outside[i]});
        }
    return image;
}

// A landscape at sunset: sky, sun, hills, and grain.
inline Image photo_art(int width = 240, int height = 160) {
    Image image = canvas(width, height, {});
    std::uint32_t seed = 12345;
    auto random = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return int(seed >> 24) - 128;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            double r = 40 + 215 * v, g = 30 + 120 * v * v, b = 120 - 80 * v;
            const double sun = std::hypot(u - 0.68, (v - 0.55) * height / width);
            if (sun < 0.12) {
                const double k = std::clamp((0.12 - sun) / 0.01, 0.0, 1.0);
                r += (255 - r) * k, g += (230 - g) * k, b += (120 - b) * k;
            }
            const double hill = 0.72 + 0.08 * std::sin(u * 9.0) + 0.04 * std::sin(u * 23.0 + 1.0);
            if (v > hill) {
                const double d = (v - hill) * 6;
                r = 30 + 40 * d, g = 60 + 50 * (1 - d), b = 30;
            }
            const int grain = random() / 16;
            put(image, x, y,
                {std::uint8_t(std::clamp(int(r) + grain, 0, 255)),
                 std::uint8_t(std::clamp(int(g) + grain, 0, 255)),
                 std::uint8_t(std::clamp(int(b) + grain, 0, 255)), 255});
        }
    return image;
}

// An emblem far larger than the area: a gold ring, a blue disc shaded to
// its edge, lettering, transparency outside, every edge anti-aliased.
inline Image large_art() {
    const int size = 1000;
    Image image = canvas(size, size, {0, 0, 0, 0});
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - c, y - c);
            const double outer = std::clamp(480.0 - d + 0.5, 0.0, 1.0);
            if (outer <= 0) continue;
            const double ring = std::clamp(d - 400.0 + 0.5, 0.0, 1.0);
            const double shade = d / 480.0;
            const int r = int(20 + (230 - 20) * ring),
                      g = int(40 + (180 - 40) * ring - 20 * shade * (1 - ring)),
                      b = int((200 - 120 * shade) * (1 - ring) + 40 * ring);
            put(image, x, y,
                {std::uint8_t(std::clamp(r, 0, 255)), std::uint8_t(std::clamp(g, 0, 255)),
                 std::uint8_t(std::clamp(b, 0, 255)), std::uint8_t(outer * 255 + 0.5)});
        }
    text(image, "bbs", (size - text_width("bbs", 30)) / 2 + 15, 390, 30, 36, [](int, int, int) {
        return Rgba{255, 255, 255, 255};
    });
    return image;
}

// Grey lettering shaded left to right over a grey ramp.
inline Image grey_art() {
    Image image = canvas(300, 48, {});
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 300; ++x) {
            const std::uint8_t v = std::uint8_t(20 + y);
            put(image, x, y, {v, v, v, 255});
        }
    text(image, "phosphor", 22, 4, 4, 6, [](int, int x, int) {
        const std::uint8_t v = std::uint8_t(120 + x * 135 / 299);
        return Rgba{v, v, v, 255};
    });
    return image;
}

// Pixel art in the four greys of a 2-bit file.
inline Image grey_pixel_art() {
    Image image = canvas(120, 30, {0, 0, 0, 255});
    text(image, "bbs", 10, 3, 4, 4, [](int row, int, int) {
        const std::uint8_t v = row < 3 ? 255 : 170;
        return Rgba{v, v, v, 255};
    });
    for (int x = 10; x < 110; ++x) put(image, x, 28, {85, 85, 85});
    return image;
}

// The 16-bit file's own samples for gradient_art: the same colours with
// the low byte of each sample set, so that rounding to 8 bits shows.
inline void gradient_wide(const Image& image, int x, int y, std::uint16_t* rgba) {
    const std::uint8_t* p = image.pixel(x, y);
    for (int c = 0; c < 4; ++c) rgba[c] = std::uint16_t(p[c] << 8 | ((x * 37 + y * 91 + c * 53) & 0xFF));
}

struct Case {
    std::string name;
    // The file, made when a test asks for it: every process of the test
    // binary lists the table, and most of them run none of its cases.
    Bytes (*file)();
    logo::Options options;
    bool flat = false;  // few enough colours to be kept exactly
};

// Tests name their cases by it.
inline void PrintTo(const Case& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "flat", c.flat);
}

inline logo::Options with(bool squash, logo::Dither dither, logo::Rgb background = {}, bool key = false) {
    logo::Options options;
    options.squash = squash;
    options.dither = dither;
    options.background = background;
    options.key_background = key;
    return options;
}

inline Bytes rgba_png(const Image& image) {
    return logo_files::encode_png(image, {PNG_COLOR_TYPE_RGB_ALPHA, 8});
}
inline Bytes photo_jpeg() { return logo_files::encode_jpeg(photo_art(), logo_files::JpegKind{85}); }
inline Bytes gradient_png() { return rgba_png(gradient_art()); }

// Every logo of the tests with the options it is fitted with.
inline std::vector<Case> all() {
    using logo::Dither;
    using logo_files::encode_jpeg;
    using logo_files::encode_png;
    using logo_files::JpegKind;
    return {
        {"flat_pixel_art",
         [] {
             return encode_png(flat_art(), {PNG_COLOR_TYPE_PALETTE, 8});
         },
         with(true, Dither::none), true},
        {"flat_pixel_art_for_mode_13h",
         [] {
             return encode_png(flat_art(), {PNG_COLOR_TYPE_PALETTE, 4});
         },
         with(false, Dither::none), true},
        {"flat_interlaced_4bit_with_transparency",
         [] {
             return encode_png(flat_art({0, 0, 0, 0}), {PNG_COLOR_TYPE_PALETTE, 4, true, true});
         },
         with(true, Dither::none, {96, 0, 0}), true},
        {"gradient", gradient_png, with(true, Dither::none)},
        {"gradient_ordered", gradient_png, with(true, Dither::ordered)},
        {"gradient_diffuse", gradient_png, with(true, Dither::diffuse)},
        {"gradient_16bit",
         [] {
             const Image gradient = gradient_art();
             return encode_png(gradient, {PNG_COLOR_TYPE_RGB_ALPHA, 16},
                               [&](int x, int y, std::uint16_t* s) { gradient_wide(gradient, x, y, s); });
         },
         with(true, Dither::diffuse)},
        {"outline_on_transparency", [] { return rgba_png(outline_art()); },
         with(true, Dither::none, {0, 0, 64})},
        {"outline_shaded_on_transparency_diffuse", [] { return rgba_png(outline_art(true)); },
         with(true, Dither::diffuse, {0, 0, 64})},
        {"photo_jpeg", photo_jpeg, with(true, Dither::none)},
        {"photo_jpeg_diffuse", photo_jpeg, with(true, Dither::diffuse)},
        {"photo_jpeg_ordered", photo_jpeg, with(true, Dither::ordered)},
        {"larger_than_the_area", [] { return rgba_png(large_art()); }, with(true, Dither::none)},
        {"grey_8bit",
         [] {
             return encode_png(grey_art(), {PNG_COLOR_TYPE_GRAY, 8});
         },
         with(true, Dither::diffuse)},
        {"grey_2bit_pixel_art",
         [] {
             return encode_png(grey_pixel_art(), {PNG_COLOR_TYPE_GRAY, 2});
         },
         with(false, Dither::none), true},
        {"jpeg_on_white_keyed",
         [] {
             return encode_jpeg(flat_art({255, 255, 255, 255}), JpegKind{92, 1, 1});
         },
         with(true, Dither::none, {255, 255, 255}, true)},
        {"grey_progressive_jpeg",
         [] {
             return encode_jpeg(grey_art(), JpegKind{90, 1, 1, true, true});
         },
         with(true, Dither::none)},
    };
}

}  // namespace logo_cases
