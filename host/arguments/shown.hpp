// Text from outside (a command line, a file's name) as a message shows it:
// bytes a terminal would act on (control bytes, DEL) as \xNN, so that a
// message stays one line. Text that holds none comes back unchanged.
#pragma once

#include <string>

namespace arguments {

inline std::string shown(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
            continue;
        }
        constexpr char hex[] = "0123456789ABCDEF";
        out += "\\x";
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }
    return out;
}

}  // namespace arguments
