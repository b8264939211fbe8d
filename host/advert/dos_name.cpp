#include "host/advert/dos_name.hpp"

#include <cstdint>
#include <cstring>

#include "assets/bounded_text.hpp"

namespace advert {

namespace {

// Besides letters and digits, what a DOS file name may hold.
constexpr const char* dos_punctuation = "!#$%&'()-@^_`{}~";
// The names DOS keeps for its devices.
constexpr const char* dos_devices = "CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, CLOCK$";

bool is(const char* name, const char* device) { return std::strcmp(name, device) == 0; }

}  // namespace

bool read_dos_name(const char* text, std::size_t length, char (&name)[9], char* fault,
                   std::size_t fault_size) {
    assets::BoundedText line(fault, fault_size);
    line.put('\'');
    for (std::size_t k = 0; k < length; ++k) line.put(text[k]);
    line.put('\'');
    // The name ends at an extension, which DOS also reads after a device's name.
    std::size_t base = 0;
    for (; base < length && text[base] != '.'; ++base) {
        const char c = text[base];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && (c == '\0' || std::strchr(dos_punctuation, c) == nullptr)) {
            line.text(": '")
                .put(c)
                .text("' cannot be in a DOS name (letters, digits and ")
                .text(dos_punctuation)
                .text(" can)");
            return false;
        }
        if (base < 8) name[base] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    name[base < 8 ? base : 8] = '\0';
    // DOS takes a device's name for the device whatever the case and
    // whatever extension follows: CON.COM is the console, not a program.
    const bool numbered = base == 4 &&
                          (std::strncmp(name, "COM", 3) == 0 || std::strncmp(name, "LPT", 3) == 0) &&
                          name[3] >= '1' && name[3] <= '9';
    if (numbered || is(name, "CON") || is(name, "PRN") || is(name, "AUX") || is(name, "NUL") ||
        is(name, "CLOCK$")) {
        line.text(" is the name of a DOS device (")
            .text(dos_devices)
            .text("): DOS would open the device, not run ");
        line.text(name).text(".COM");
        return false;
    }
    if (base < length) {
        line.text(": '.' cannot be in a DOS name (letters, digits and ").text(dos_punctuation).text(" can)");
        return false;
    }
    if (length == 0 || length > 8) {
        line.text(" has ").number(std::uint32_t(length)).text(" characters; a DOS name has 1 to 8");
        return false;
    }
    return true;
}

}  // namespace advert
