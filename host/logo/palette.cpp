#include "host/logo/palette.hpp"

#include <algorithm>
#include <cstddef>

namespace logo {

namespace {

// The weight of each channel's squared difference: red, green, blue.
constexpr int weights[3] = {3, 4, 2};

constexpr std::array<std::uint8_t, 256> make_levels() {
    std::array<std::uint8_t, 256> table{};
    for (int value = 0; value < 256; ++value) table[value] = to_level(std::uint8_t(value));
    return table;
}
constexpr std::array<std::uint8_t, 256> levels = make_levels();

std::uint32_t packed(Rgb c) { return std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue; }
Rgb unpacked(std::uint32_t p) { return {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)}; }
int channel(Rgb c, int axis) { return axis == 0 ? c.red : axis == 1 ? c.green : c.blue; }

// A colour of the picture and how many pixels have it.
struct Item {
    Rgb colour;
    std::uint64_t count;
};

// Sums over a set of items, enough for its mean and squared error.
struct Moments {
    std::uint64_t count = 0;
    std::uint64_t sum[3] = {};
    std::uint64_t squares[3] = {};

    void add(const Item& item) {
        count += item.count;
        for (int a = 0; a < 3; ++a) {
            const std::uint64_t v = std::uint64_t(channel(item.colour, a));
            sum[a] += item.count * v;
            squares[a] += item.count * v * v;
        }
    }
    // Sum of sum^2 / count over the channels, weighted, in 1/256ths: what a
    // split gains (the squared error is the squares less this).
    std::uint64_t spread() const {
        if (count == 0) return 0;
        std::uint64_t total = 0;
        for (int a = 0; a < 3; ++a) total += weights[a] * ((sum[a] * sum[a] << 8) / count);
        return total;
    }
    std::uint64_t squared_error() const {
        std::uint64_t squares_total = 0;
        for (int a = 0; a < 3; ++a) squares_total += weights[a] * (squares[a] << 8);
        return squares_total - spread();
    }
    Rgb mean() const {
        Rgb m;
        std::uint8_t* out[3] = {&m.red, &m.green, &m.blue};
        for (int a = 0; a < 3; ++a) *out[a] = std::uint8_t((sum[a] + count / 2) / count);
        return m;
    }
};

struct Box {
    std::size_t begin, end;  // items[begin, end)
    std::uint64_t error;
};

Moments moments_of(const std::vector<Item>& items, std::size_t begin, std::size_t end) {
    Moments m;
    for (std::size_t i = begin; i < end; ++i) m.add(items[i]);
    return m;
}

// Splits items[begin, end) (at least two) where the two halves keep the
// least squared error, along whichever channel does that best; returns
// where the second half begins, the items sorted along that channel.
std::size_t split(std::vector<Item>& items, std::size_t begin, std::size_t end) {
    int best_axis = 0;
    std::size_t best_at = begin + 1;
    std::uint64_t best_gain = 0;
    bool found = false;
    const Moments whole = moments_of(items, begin, end);
    for (int axis = 0; axis < 3; ++axis) {
        // A whole order: by the channel, then by the colour.
        std::sort(items.begin() + std::ptrdiff_t(begin), items.begin() + std::ptrdiff_t(end),
                  [axis](const Item& a, const Item& b) {
                      const int ca = channel(a.colour, axis), cb = channel(b.colour, axis);
                      return ca != cb ? ca < cb : packed(a.colour) < packed(b.colour);
                  });
        Moments left;
        for (std::size_t at = begin + 1; at < end; ++at) {
            left.add(items[at - 1]);
            Moments right = whole;
            right.count -= left.count;
            for (int a = 0; a < 3; ++a) {
                right.sum[a] -= left.sum[a];
                right.squares[a] -= left.squares[a];
            }
            const std::uint64_t gain = left.spread() + right.spread();
            if (!found || gain > best_gain) {
                found = true;
                best_gain = gain;
                best_axis = axis;
                best_at = at;
            }
        }
    }
    const int axis = best_axis;
    std::sort(items.begin() + std::ptrdiff_t(begin), items.begin() + std::ptrdiff_t(end),
              [axis](const Item& a, const Item& b) {
                  const int ca = channel(a.colour, axis), cb = channel(b.colour, axis);
                  return ca != cb ? ca < cb : packed(a.colour) < packed(b.colour);
              });
    return best_at;
}

// Each pixel's colour once, with its count, in the order of their values.
std::vector<Item> items_of(const std::vector<Rgb>& pixels) {
    std::vector<std::uint32_t> keys(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) keys[i] = packed(pixels[i]);
    std::sort(keys.begin(), keys.end());
    std::vector<Item> items;
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i;
        while (j < keys.size() && keys[j] == keys[i]) ++j;
        items.push_back({unpacked(keys[i]), std::uint64_t(j - i)});
        i = j;
    }
    return items;
}

constexpr int refinement_passes = 8;

// How far the ordered pattern moves a colour, from least to most, in 8-bit
// steps: somewhat less than the gap between neighbouring entries of a
// 32-colour palette of a gradient, so that flat areas stay calm.
constexpr int ordered_spread = 24;

// The most error a pixel takes from its neighbours, in 8-bit steps.
constexpr int diffusion_limit = 24;

}  // namespace

Rgb to_levels(Rgb c) { return {levels[c.red], levels[c.green], levels[c.blue]}; }

Rgb shown(Rgb l) {
    using platform::pc::dac_to_8bit;
    return {dac_to_8bit(l.red), dac_to_8bit(l.green), dac_to_8bit(l.blue)};
}

int distance(Rgb a, Rgb b) {
    const int dr = int(a.red) - b.red, dg = int(a.green) - b.green, db = int(a.blue) - b.blue;
    return weights[0] * dr * dr + weights[1] * dg * dg + weights[2] * db * db;
}

int nearest(const std::vector<Rgb>& palette, Rgb colour) {
    // The colour's own levels are nearest in every channel: of entries as
    // near as they are, they win, so that a colour in the palette maps to
    // itself whatever the order.
    const Rgb own = to_levels(colour);
    int best = 0, best_distance = distance(shown(palette[0]), colour);
    for (int i = 1; i < int(palette.size()); ++i) {
        const int d = distance(shown(palette[i]), colour);
        if (d < best_distance || (d == best_distance && palette[i] == own && palette[best] != own)) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

std::vector<Rgb> choose_palette(const std::vector<Rgb>& pixels, Rgb fixed, int size) {
    std::vector<Item> items = items_of(pixels);
    std::vector<Rgb> palette{fixed};
    if (items.empty()) return palette;

    // Median cut by squared error: split the box that holds the most error.
    std::vector<Box> boxes{{0, items.size(), moments_of(items, 0, items.size()).squared_error()}};
    while (int(boxes.size()) < size - 1) {
        std::size_t worst = 0;
        for (std::size_t b = 1; b < boxes.size(); ++b)
            if (boxes[b].error > boxes[worst].error) worst = b;
        const Box box = boxes[worst];
        if (box.end - box.begin < 2 || box.error == 0) break;
        const std::size_t at = split(items, box.begin, box.end);
        boxes[worst] = {box.begin, at, moments_of(items, box.begin, at).squared_error()};
        boxes.insert(boxes.begin() + std::ptrdiff_t(worst) + 1,
                     Box{at, box.end, moments_of(items, at, box.end).squared_error()});
    }
    for (const Box& box : boxes) palette.push_back(to_levels(moments_of(items, box.begin, box.end).mean()));

    // k-means: every entry but the fixed one to the centre of its pixels.
    std::vector<int> owner(items.size());
    for (int pass = 0; pass < refinement_passes; ++pass) {
        std::vector<Moments> clusters(palette.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            owner[i] = nearest(palette, items[i].colour);
            clusters[owner[i]].add(items[i]);
        }
        bool moved = false;
        std::vector<bool> taken(items.size(), false);
        for (std::size_t e = 1; e < palette.size(); ++e) {
            Rgb next = palette[e];
            if (clusters[e].count) {
                next = to_levels(clusters[e].mean());
            } else {
                // An entry no pixel is nearest to goes to the colour that is
                // worst served, counted by its pixels.
                std::size_t worst = items.size();
                std::uint64_t worst_error = 0;
                for (std::size_t i = 0; i < items.size(); ++i) {
                    const std::uint64_t error =
                        items[i].count * std::uint64_t(distance(shown(palette[owner[i]]), items[i].colour));
                    if (!taken[i] && error > worst_error) {
                        worst = i;
                        worst_error = error;
                    }
                }
                if (worst < items.size()) {
                    taken[worst] = true;
                    next = to_levels(items[worst].colour);
                }
            }
            if (next != palette[e]) moved = true;
            palette[e] = next;
        }
        if (!moved) break;
    }

    // The same colour twice is one entry.
    std::vector<Rgb> unique;
    for (const Rgb& c : palette)
        if (std::find(unique.begin(), unique.end(), c) == unique.end()) unique.push_back(c);
    return unique;
}

std::vector<std::uint8_t> map_pixels(const std::vector<Rgb>& pixels, const std::vector<bool>& background,
                                     int width, int height, const std::vector<Rgb>& palette, Dither dither) {
    std::vector<std::uint8_t> out(pixels.size(), background_index);
    auto clamp8 = [](int v) { return std::uint8_t(std::clamp(v, 0, 255)); };
    if (dither == Dither::none) {
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (!background[i]) out[i] = std::uint8_t(nearest(palette, pixels[i]));
        return out;
    }
    if (dither == Dither::ordered) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t i = std::size_t(y) * width + x;
                if (background[i]) continue;
                // The 8 x 8 Bayer threshold: the bits of x ^ y and y interleaved
                // and reversed, 0-63, then centred on 0 in steps of 2.
                int threshold = 0;
                for (int bit = 0; bit < 3; ++bit) {
                    threshold |= (((x ^ y) >> bit) & 1) << (2 * (2 - bit) + 1);
                    threshold |= ((y >> bit) & 1) << (2 * (2 - bit));
                }
                const int offset = (2 * threshold - 63) * ordered_spread / 128;
                const Rgb p = pixels[i];
                out[i] = std::uint8_t(nearest(
                    palette, {clamp8(p.red + offset), clamp8(p.green + offset), clamp8(p.blue + offset)}));
            }
        }
        return out;
    }
    // Floyd-Steinberg, each row the other way from the one before, the
    // error in 16ths of an 8-bit step.
    std::vector<int> error[2] = {std::vector<int>(std::size_t(width + 2) * 3, 0),
                                 std::vector<int>(std::size_t(width + 2) * 3, 0)};
    for (int y = 0; y < height; ++y) {
        std::vector<int>& here = error[y & 1];
        std::vector<int>& below = error[(y & 1) ^ 1];
        std::fill(below.begin(), below.end(), 0);
        const bool forward = (y & 1) == 0;
        const int step = forward ? 1 : -1;
        for (int n = 0; n < width; ++n) {
            const int x = forward ? n : width - 1 - n;
            const std::size_t i = std::size_t(y) * width + x;
            int* e = here.data() + 3 * (x + 1);  // one slot of room at each end
            if (background[i]) continue;
            const Rgb p = pixels[i];
            // The error a pixel takes is held to a few steps, so that a colour
            // the palette lacks comes out as its neighbours' mixture, not as
            // specks of a far-off entry.
            auto taken = [](int sixteenths) {
                return std::clamp((sixteenths + 8) >> 4, -diffusion_limit, diffusion_limit);
            };
            const int wanted[3] = {p.red + taken(e[0]), p.green + taken(e[1]), p.blue + taken(e[2])};
            const Rgb target{clamp8(wanted[0]), clamp8(wanted[1]), clamp8(wanted[2])};
            const int chosen = nearest(palette, target);
            out[i] = std::uint8_t(chosen);
            const Rgb got = shown(palette[chosen]);
            const int left_over[3] = {int(target.red) - got.red, int(target.green) - got.green,
                                      int(target.blue) - got.blue};
            for (int c = 0; c < 3; ++c) {
                // Three quarters of it passed on: a small steady error fades
                // out instead of building up into a speck of another colour.
                const int q = left_over[c] * 3 / 4;
                e[3 * step + c] += 7 * q;
                below.data()[3 * (x + 1 - step) + c] += 3 * q;
                below.data()[3 * (x + 1) + c] += 5 * q;
                below.data()[3 * (x + 1 + step) + c] += q;
            }
        }
    }
    return out;
}

}  // namespace logo
