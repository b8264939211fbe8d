// What a sysop chooses for the logo, by name: the window's tint, a colour
// written as #RRGGBB, the dither. The command line and the maker page read
// them with the same words.
#pragma once

#include <cstddef>
#include <string>

#include "assets/tint.hpp"
#include "host/logo/logo.hpp"

namespace logo {

// A colour as #RRGGBB or RRGGBB, hex digits of either case.
bool read_colour(const std::string& text, Rgb& colour);

// The tint a colour gives the window: each component moves towards the
// colour's own level by half as many 64ths as that level is of 63. Red
// (#FF0000) is the intro's own window: its red halfway to 63, green and
// blue as they are.
assets::Tint tint_of_colour(Rgb colour);

struct NamedTint {
    const char* name;
    assets::Tint tint;
};

// red (the intro's own), green, blue, amber, cyan, magenta, grey.
extern const NamedTint named_tints[];
extern const std::size_t named_tint_count;

// A tint by its name or as a colour; false for anything else.
bool read_tint(const std::string& text, assets::Tint& tint);

// "red, green, ..." for a fault or the help.
std::string tint_names();

// none, ordered, diffuse.
bool read_dither(const std::string& text, Dither& dither);

}  // namespace logo
