// The DOS name a made program goes by (NAME.COM, NAME.advert, NAME.ZIP):
// the one rule phosphor-make's --name and the maker's page both keep.
#pragma once

#include <string>

namespace advert {

// Besides letters and digits, what a DOS file name may hold.
inline constexpr const char* dos_punctuation = "!#$%&'()-@^_`{}~";

// 1 to 8 letters, digits or DOS-safe punctuation, made uppercase: true with
// the name, else false with the rule broken, quoting the text ("'a b': ' '
// cannot be in a DOS name (...)").
bool dos_name(const std::string& text, std::string& name, std::string& rule);

}  // namespace advert
