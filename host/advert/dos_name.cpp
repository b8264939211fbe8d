#include "host/advert/dos_name.hpp"

#include <cstring>

namespace advert {

bool dos_name(const std::string& text, std::string& name, std::string& rule) {
    if (text.empty() || text.size() > 8) {
        rule = "'" + text + "' has " + std::to_string(text.size()) + " characters; a DOS name has 1 to 8";
        return false;
    }
    name.clear();
    for (const char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && (c == '\0' || std::strchr(dos_punctuation, c) == nullptr)) {
            rule = "'" + text + "': '" + c + "' cannot be in a DOS name (letters, digits and " + dos_punctuation +
                   " can)";
            return false;
        }
        name += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    return true;
}

}  // namespace advert
