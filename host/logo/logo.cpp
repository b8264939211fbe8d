/*
 * Turns a decoded picture into palette indices and 6-bit colour levels for the logo area. Colours
 * are gathered from the full-size picture first; only then is it scaled, blended over the
 * background and mapped to the palette. If the picture's own colours fit, they become the palette,
 * otherwise one is chosen from the scaled pixels. Entry 0 stays the background throughout, and the
 * result is copied into a picture as a separate last step.
 */
#include "host/logo/logo.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/logo/palette.hpp"
#include "host/logo/scale.hpp"

namespace logo {

namespace {

// A pixel as the screen will show it over the background: nothing (false)
// if it is background, else its colour blended over the background's.
bool over_background(const std::uint8_t* p, Rgb background, Rgb& colour) {
    const int alpha = p[3];
    if (alpha < transparent_below) return false;
    const int rest = 255 - alpha;
    // Adding 127 rounds to nearest: 255 at alpha 128 over 0 gives (32640 + 127) / 255 = 128, and
    // alpha 255 returns the colour unchanged.
    auto blend = [&](int c, int b) { return std::uint8_t((c * alpha + b * rest + 127) / 255); };
    colour = {blend(p[0], background.red), blend(p[1], background.green), blend(p[2], background.blue)};
    return true;
}

// The picture's own colours at the DAC's levels, the background's first,
// if there are no more than the advert holds; else none.
std::vector<Rgb> own_colours(const Image& image, Rgb background, Rgb background_levels) {
    std::vector<bool> seen(std::size_t(1) << 18, false);  // 64 levels a channel
    // Six bits a channel, so each colour has its own slot below 2^18: levels 63, 0, 1 give 258049.
    auto key = [](Rgb l) { return std::size_t(l.red) << 12 | std::size_t(l.green) << 6 | l.blue; };
    std::vector<Rgb> colours{background_levels};
    seen[key(background_levels)] = true;
    const std::size_t pixels = std::size_t(image.width) * image.height;
    for (std::size_t i = 0; i < pixels; ++i) {
        Rgb colour;
        if (!over_background(image.rgba.data() + 4 * i, background, colour)) continue;
        const Rgb l = to_levels(colour);
        if (seen[key(l)]) continue;
        seen[key(l)] = true;
        colours.push_back(l);
        // The background counts too, leaving room for 31 others; an empty result tells fit to
        // choose a palette instead.
        if (int(colours.size()) > colour_count) return {};
    }
    // Dark to light after the background, for a table that reads well.
    auto light = [](Rgb l) { return 3 * l.red + 6 * l.green + l.blue; };
    // Sorting starts after entry 0, which must stay the background; the key breaks ties in
    // lightness, so the order is fully determined.
    std::sort(colours.begin() + 1, colours.end(),
              [&](Rgb a, Rgb b) { return light(a) != light(b) ? light(a) < light(b) : key(a) < key(b); });
    return colours;
}

}  // namespace

Fitted fit(const Image& source, const Options& options) {
    Fitted fitted;
    const Rgb background_levels = to_levels(options.background);
    const Rgb background = shown(background_levels);  // what the DAC will show
    fitted.indices.fill(background_index);
    fitted.levels[0] = background_levels.red;
    fitted.levels[1] = background_levels.green;
    fitted.levels[2] = background_levels.blue;
    fitted.used_colours = 1;
    if (source.width <= 0 || source.height <= 0 ||
        source.rgba.size() < std::size_t(source.width) * std::size_t(source.height) * 4)
        return fitted;  // nothing to place: the area is all background

    // A flat background colour drawn into the picture is made transparent.
    Image keyed;
    const Image* image = &source;
    if (options.key_background) {
        keyed = source;
        const std::size_t pixels = std::size_t(keyed.width) * keyed.height;
        for (std::size_t i = 0; i < pixels; ++i) {
            std::uint8_t* p = keyed.rgba.data() + 4 * i;
            // Compared at 6 bits, so 8-bit shades that share the background's levels go too. This
            // comes before the colours are gathered, so keyed pixels take no palette entry.
            if (to_levels({p[0], p[1], p[2]}) == background_levels) p[3] = 0;
        }
        image = &keyed;
    }

    // Taken before scaling, whose averaged in-between colours could otherwise push a picture of
    // few colours over the limit.
    std::vector<Rgb> palette = own_colours(*image, background, background_levels);
    fitted.exact = !palette.empty();

    const Size size = fitted_size(image->width, image->height, options.squash, {area_width, area_rows});
    Image scaled;
    const Image* placed = image;
    if (size.width != image->width || size.height != image->height) {
        scaled = scale_down(*image, size);
        placed = &scaled;
    }
    fitted.width = size.width;
    fitted.height = size.height;
    // An odd pixel left over falls to the right or the bottom: a width of 201 in 320 starts at 59.
    fitted.x = (area_width - size.width) / 2;
    fitted.y = (area_rows - size.height) / 2;

    const std::size_t count = std::size_t(size.width) * size.height;
    std::vector<Rgb> colours(count);
    std::vector<bool> is_background(count);
    std::vector<Rgb> logo_colours;
    for (std::size_t i = 0; i < count; ++i) {
        is_background[i] = !over_background(placed->rgba.data() + 4 * i, background, colours[i]);
        if (!is_background[i]) logo_colours.push_back(colours[i]);
    }
    // Background pixels are left out, so a large empty surround does not weigh on the choice.
    if (!fitted.exact) palette = choose_palette(logo_colours, background_levels, colour_count);

    const std::vector<std::uint8_t> indices =
        map_pixels(colours, is_background, size.width, size.height, palette, options.dither);
    // Row by row, as the box may be narrower than the area; everything around it keeps the
    // background index.
    for (int y = 0; y < size.height; ++y)
        std::memcpy(fitted.indices.data() + std::size_t(fitted.y + y) * area_width + fitted.x,
                    indices.data() + std::size_t(y) * size.width, std::size_t(size.width));
    fitted.used_colours = int(palette.size());
    for (std::size_t e = 0; e < palette.size(); ++e) {
        fitted.levels[3 * e] = palette[e].red;
        fitted.levels[3 * e + 1] = palette[e].green;
        fitted.levels[3 * e + 2] = palette[e].blue;
    }
    return fitted;
}

// The picture must have room for at least area_pixels bytes, one index each.
void place(const Fitted& fitted, std::uint8_t* picture) {
    std::memcpy(picture, fitted.indices.data(), fitted.indices.size());
}

}  // namespace logo
