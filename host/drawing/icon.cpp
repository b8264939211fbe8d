#include "host/drawing/icon.hpp"

#include <algorithm>
#include <cmath>

#include "assets/advert.hpp"
#include "assets/layout.hpp"
#include "host/image/image.hpp"

namespace drawing {

namespace {

static_assert(icon_crop_width <= assets::picture_width && icon_crop_height <= assets::logo_rows);

std::uint8_t logo_pixel(const std::uint8_t* picture, int x, int y) {
    return picture[std::size_t(y) * assets::picture_width + std::size_t(x)];
}

bool inside_crop(const IconCrop& crop, int x, int y) {
    return x >= crop.x && x < crop.x + icon_crop_width && y >= crop.y && y < crop.y + icon_crop_height;
}

// Fraction of the pixel at (x, y) of a size x size square that lies inside
// the square rounded with radius r: 4 x 4 samples.
double rounded_square_coverage(int x, int y, int size, double r) {
    // How far past the inner square a point at p lies, along one axis, at
    // its nearest and farthest over the pixel [at, at + 1): the distance is
    // convex, so its extremes over the pixel are at the pixel's edges. A
    // pixel wholly inside the arc, or wholly outside it, has every sample
    // so, and needs none taken.
    const auto nearest = [&](int at) { return std::max({r - (at + 1), at - (size - r), 0.0}); };
    const auto farthest = [&](int at) { return std::max({r - at, (at + 1) - (size - r), 0.0}); };
    const double near_x = nearest(x), near_y = nearest(y), far_x = farthest(x), far_y = farthest(y);
    if (near_x * near_x + near_y * near_y > r * r) return 0.0;
    if (far_x * far_x + far_y * far_y <= r * r) return 1.0;
    constexpr int samples = 4;
    int inside = 0;
    for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
            const double px = x + (sx + 0.5) / samples;
            const double py = y + (sy + 0.5) / samples;
            // Distance past the inner square whose corners are the arcs' centres.
            const double dx = std::max({r - px, px - (size - r), 0.0});
            const double dy = std::max({r - py, py - (size - r), 0.0});
            if (dx * dx + dy * dy <= r * r) ++inside;
        }
    }
    return double(inside) / (samples * samples);
}

}  // namespace

IconCrop icon_crop(const std::uint8_t* picture) {
    int left = assets::picture_width, top = assets::logo_rows;
    for (int y = 0; y < assets::logo_rows; ++y)
        for (int x = 0; x < assets::picture_width; ++x)
            if (logo_pixel(picture, x, y) != assets::logo_background) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    if (top == assets::logo_rows) return {};
    return {std::clamp(left - icon_margin_x, 0, assets::picture_width - icon_crop_width),
            std::clamp(top - icon_margin_y, 0, assets::logo_rows - icon_crop_height)};
}

std::vector<std::uint8_t> whole_shapes_in_crop(const std::uint8_t* picture) {
    // Flood-fill every shape that touches the crop across the whole logo
    // area; one that reaches a pixel outside the crop is left out.
    const IconCrop place = icon_crop(picture);
    const int width = assets::picture_width;
    const auto lettering = [picture](int x, int y) {
        return logo_pixel(picture, x, y) != assets::logo_background;
    };
    std::vector<std::uint8_t> seen(std::size_t(width) * assets::logo_rows, 0);
    std::vector<std::uint8_t> crop(std::size_t(icon_crop_width) * icon_crop_height, assets::logo_background);
    std::vector<int> stack;
    std::vector<int> shape;
    for (int y = place.y; y < place.y + icon_crop_height; ++y) {
        for (int x = place.x; x < place.x + icon_crop_width; ++x) {
            const int start = y * width + x;
            if (seen[std::size_t(start)] || !lettering(x, y)) continue;
            bool whole = true;
            shape.clear();
            stack.assign(1, start);
            seen[std::size_t(start)] = 1;
            while (!stack.empty()) {
                const int at = stack.back();
                stack.pop_back();
                shape.push_back(at);
                const int ax = at % width;
                const int ay = at / width;
                if (!inside_crop(place, ax, ay)) whole = false;
                for (int ny = std::max(ay - 1, 0); ny <= std::min(ay + 1, assets::logo_rows - 1); ++ny) {
                    for (int nx = std::max(ax - 1, 0); nx <= std::min(ax + 1, width - 1); ++nx) {
                        const int next = ny * width + nx;
                        if (seen[std::size_t(next)] || !lettering(nx, ny)) continue;
                        seen[std::size_t(next)] = 1;
                        stack.push_back(next);
                    }
                }
            }
            if (!whole) continue;
            for (const int at : shape) {
                const int ax = at % width;
                const int ay = at / width;
                crop[std::size_t(ay - place.y) * icon_crop_width + std::size_t(ax - place.x)] =
                    logo_pixel(picture, ax, ay);
            }
        }
    }
    return crop;
}

namespace {

// What the icon shows: a region of the picture's indices, and the colours
// they stand for as the screen shows them.
struct IconSource {
    int width = 0, height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<std::uint8_t> rgb;  // 256 red, green, blue triples
};

// The built-in logo's first letter: its stored colours use only the lower
// half of the DAC's range (the text window adds to them), so the icon is
// twice as bright, and the letter reads on a light panel as on a dark one.
IconSource first_letter(const assets::Tables& advert) {
    IconSource source{icon_crop_width, icon_crop_height, whole_shapes_in_crop(advert.picture),
                      image::dac_to_rgb(advert.palette)};
    for (std::uint8_t& level : source.rgb) level = std::uint8_t(std::min(2 * level, 255));
    return source;
}

// A made advert's logo may be any picture, a photo as well as lettering,
// in its own colours at full brightness: the icon is the square (on the
// screen, where a pixel is 1.2 times taller than wide) at the start of the
// logo's box, as tall as the box, on the colour of the picture's top left
// pixel, the background the maker leaves around a logo.
IconSource start_of_logo(const assets::Tables& advert) {
    const std::uint8_t background = advert.picture[0];
    int left = assets::picture_width, right = -1, top = assets::shown_picture_rows, bottom = -1;
    for (int y = 0; y < assets::shown_picture_rows; ++y)
        for (int x = 0; x < assets::picture_width; ++x)
            if (logo_pixel(advert.picture, x, y) != background) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    IconSource source;
    source.rgb = image::dac_to_rgb(advert.palette);
    if (right < 0) {
        source.width = source.height = 1;
        source.indices.assign(1, background);
        return source;
    }
    int rows = bottom - top + 1, columns = (rows * 6 + 2) / 5;
    const int box_width = right - left + 1;
    int x0 = left, y0 = top;
    if (columns > box_width) {
        // A logo taller than wide: the box's width, the rows about its middle.
        columns = box_width;
        const int square_rows = std::max(1, (columns * 5 + 3) / 6);
        y0 += (rows - square_rows) / 2;
        rows = square_rows;
    }
    source.width = columns;
    source.height = rows;
    source.indices.resize(std::size_t(columns) * std::size_t(rows));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            source.indices[std::size_t(y) * std::size_t(columns) + std::size_t(x)] =
                logo_pixel(advert.picture, x0 + x, y0 + y);
    return source;
}

// The source pixels an output pixel covers along one axis, and how much of
// each: output pixel o covers [o, o + 1) * source / size.
struct Cover {
    std::vector<int> first;         // per output pixel, its first source pixel
    std::vector<double> fractions;  // per output pixel in turn, one for each source pixel it touches
    std::vector<int> start;         // where each output pixel's fractions begin, and their end
    int count(int o) const { return start[std::size_t(o) + 1] - start[std::size_t(o)]; }
    const double* of(int o) const { return fractions.data() + start[std::size_t(o)]; }
};

Cover cover(int source, int size) {
    Cover cover;
    const double step = double(source) / size;
    for (int o = 0; o < size; ++o) {
        const double low = o * step;
        const double high = low + step;
        cover.first.push_back(int(low));
        cover.start.push_back(int(cover.fractions.size()));
        for (int s = int(low); s < source && s < high; ++s)
            cover.fractions.push_back(std::min(high, s + 1.0) - std::max(low, double(s)));
    }
    cover.start.push_back(int(cover.fractions.size()));
    return cover;
}

}  // namespace

RgbaImage render_icon(int size, const assets::Tables& advert) {
    const IconSource source = advert.version == 1 ? first_letter(advert) : start_of_logo(advert);
    const std::vector<std::uint8_t>& crop = source.indices;
    const std::vector<std::uint8_t>& rgb = source.rgb;
    const int crop_width = source.width, crop_height = source.height;

    RgbaImage image;
    image.width = size;
    image.height = size;
    image.pixels.resize(std::size_t(size) * std::size_t(size) * 4);
    const double radius = size * 0.15;
    // Each output pixel is the area-weighted mean of the source pixels it
    // covers; the covers along each axis are worked out once.
    const Cover across = cover(crop_width, size), down = cover(crop_height, size);
    const double area = (double(crop_width) / size) * (double(crop_height) / size);
    // A pixel that lies between the arcs' centres across or down is wholly
    // inside the rounded square: only the four corners are sampled.
    const auto between_arcs = [&](int at) { return at >= radius && at + 1 <= size - radius; };
    for (int y = 0; y < size; ++y) {
        const bool row_between_arcs = between_arcs(y);
        const double* const heights = down.of(y);
        const int rows = down.count(y), top = down.first[std::size_t(y)];
        for (int x = 0; x < size; ++x) {
            const double* const widths = across.of(x);
            const int columns = across.count(x), left = across.first[std::size_t(x)];
            std::uint8_t* pixel = &image.pixels[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4];
            pixel[3] = row_between_arcs || between_arcs(x)
                           ? 255
                           : std::uint8_t(std::lround(255 * rounded_square_coverage(x, y, size, radius)));
            if (rows == 1 && columns == 1) {
                // Wholly inside one source pixel, as most are when the icon
                // is larger than its crop: that pixel's colour, which the
                // mean below gives too (its rounding error is far below a
                // level).
                const std::uint8_t* const colour =
                    &rgb[3 *
                         std::size_t(crop[std::size_t(top) * std::size_t(crop_width) + std::size_t(left)])];
                pixel[0] = colour[0], pixel[1] = colour[1], pixel[2] = colour[2];
                continue;
            }
            double sum[3] = {0, 0, 0};
            for (int j = 0; j < rows; ++j) {
                const std::uint8_t* const line = &crop[std::size_t(top + j) * std::size_t(crop_width)];
                for (int i = 0; i < columns; ++i) {
                    const double weight = heights[j] * widths[i];
                    const std::uint8_t* const colour = &rgb[3 * std::size_t(line[left + i])];
                    for (int c = 0; c < 3; ++c) sum[c] += weight * colour[c];
                }
            }
            for (int c = 0; c < 3; ++c)
                pixel[c] = std::uint8_t(std::lround(std::clamp(sum[c] / area, 0.0, 255.0)));
        }
    }
    return image;
}

}  // namespace drawing
