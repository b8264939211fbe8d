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
    const auto lettering = [picture](int x, int y) { return logo_pixel(picture, x, y) != assets::logo_background; };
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

RgbaImage render_icon(int size, const assets::Tables& advert) {
    const std::vector<std::uint8_t> crop = whole_shapes_in_crop(advert.picture);
    // The logo's stored colours use only the lower half of the DAC's range
    // (the text window adds to them); the icon is twice as bright, so that
    // the letter reads on a light panel as on a dark one.
    std::vector<std::uint8_t> rgb = image::dac_to_rgb(advert.palette);
    for (std::uint8_t& level : rgb) level = std::uint8_t(std::min(2 * level, 255));

    RgbaImage image;
    image.width = size;
    image.height = size;
    image.pixels.resize(std::size_t(size) * std::size_t(size) * 4);
    const double radius = size * 0.15;
    // Output pixel (x, y) covers source columns [x, x + 1) * icon_crop_width / size.
    const double step_x = double(icon_crop_width) / size;
    const double step_y = double(icon_crop_height) / size;
    // A pixel that lies between the arcs' centres across or down is wholly
    // inside the rounded square: only the four corners are sampled.
    const auto between_arcs = [&](int at) { return at >= radius && at + 1 <= size - radius; };
    for (int y = 0; y < size; ++y) {
        const bool row_between_arcs = between_arcs(y);
        const double top = y * step_y;
        const double bottom = top + step_y;
        for (int x = 0; x < size; ++x) {
            const double left = x * step_x;
            const double right = left + step_x;
            double sum[3] = {0, 0, 0};
            for (int sy = int(top); sy < icon_crop_height && sy < bottom; ++sy) {
                const double height = std::min(bottom, sy + 1.0) - std::max(top, double(sy));
                for (int sx = int(left); sx < icon_crop_width && sx < right; ++sx) {
                    const double weight = height * (std::min(right, sx + 1.0) - std::max(left, double(sx)));
                    const std::uint8_t index = crop[std::size_t(sy) * icon_crop_width + std::size_t(sx)];
                    for (int c = 0; c < 3; ++c) sum[c] += weight * rgb[std::size_t(3 * index + c)];
                }
            }
            const double area = step_x * step_y;
            std::uint8_t* pixel = &image.pixels[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4];
            for (int c = 0; c < 3; ++c) pixel[c] = std::uint8_t(std::lround(std::clamp(sum[c] / area, 0.0, 255.0)));
            pixel[3] = row_between_arcs || between_arcs(x)
                           ? 255
                           : std::uint8_t(std::lround(255 * rounded_square_coverage(x, y, size, radius)));
        }
    }
    return image;
}

}  // namespace drawing
