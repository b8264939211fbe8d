// A message in its text form, as anyone may write one: parse_message either
// accepts it with bytes that keep every rule of a made advert's message and
// that read the same again once the advert maker's advert::message_text has
// written them back, or refuses it with faults, each one line naming a
// place inside the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "assets/advert.hpp"
#include "assets/layout.hpp"
#include "assets/rules.hpp"
#include "contract.hpp"
#include "host/advert/maker_font.hpp"
#include "host/advert/message_text.hpp"

namespace {

// The number of lines a text has, a last line without its break included;
// a line ends at LF, CR LF or CR alone.
std::size_t lines_in(const std::uint8_t* data, std::size_t size) {
    std::size_t lines = 1;
    for (std::size_t k = 0; k < size; ++k) {
        if (data[k] != '\n' && data[k] != '\r') continue;
        if (data[k] == '\r' && k + 1 < size && data[k + 1] == '\n') ++k;
        if (k + 1 < size) ++lines;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    std::uint8_t out[assets::message_field_bytes];
    assets::Diagnostic kept[8];
    assets::Faults faults(kept, 8);
    if (!assets::parse_message(text, size, out, faults)) {
        fuzz::expect(faults.count() > 0, "a refused text has a fault");
        for (int i = 0; i < faults.kept(); ++i) {
            fuzz::expect_refusal(kept[i]);
            fuzz::expect(kept[i].line >= 1 && kept[i].column >= 1,
                         "a refused text is blamed at a line and column");
            fuzz::expect(kept[i].line <= lines_in(data, size), "the line blamed is a line of the text");
        }
        return 0;
    }
    fuzz::expect(faults.count() == 0, "an accepted text has no fault");
    // The maker's picture, the built-in one in the maker's font, draws every
    // character the text form takes.
    const assets::Tables builtin = assets::tables_of_block(assets::builtin_block);
    static std::uint8_t picture[assets::picture_bytes];
    std::memcpy(picture, builtin.picture, sizeof picture);
    advert::draw_maker_font(picture);
    assets::Faults check(nullptr, 0);
    assets::custom_message_faults(out, sizeof out, picture, check);
    fuzz::expect(check.count() == 0, "accepted bytes keep the typewriter's rules");

    const std::string again = advert::message_text(out, sizeof out);
    std::uint8_t reread[assets::message_field_bytes];
    fuzz::expect(assets::parse_message(again.data(), again.size(), reread, check),
                 "accepted bytes written back are accepted");
    fuzz::expect(std::memcmp(out, reread, sizeof out) == 0, "accepted bytes written back read the same");
    return 0;
}
