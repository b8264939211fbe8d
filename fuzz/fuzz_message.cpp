// A message in its text form, as anyone may write one: parse_message either
// accepts it with bytes that keep every rule of the typewriter's table and
// that read the same again once the advert maker's advert::message_text has
// written them back, or refuses it with one line naming a place inside the
// text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/advert/message_text.hpp"
#include "assets/rules.hpp"
#include "assets/layout.hpp"
#include "contract.hpp"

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
    std::uint8_t out[assets::scroll_text_bytes];
    assets::Diagnostic diagnostic;
    if (!assets::parse_message(text, size, out, diagnostic)) {
        fuzz::expect_refusal(diagnostic);
        fuzz::expect(diagnostic.line >= 1 && diagnostic.column >= 1,
                     "a refused text is blamed at a line and column");
        fuzz::expect(diagnostic.line <= lines_in(data, size), "the line blamed is a line of the text");
        return 0;
    }
    assets::Diagnostic check;
    fuzz::expect(assets::check_scroll_text(out, check), "accepted bytes keep the typewriter's rules");

    const std::string again = advert::message_text(out);
    std::uint8_t reread[assets::scroll_text_bytes];
    fuzz::expect(assets::parse_message(again.data(), again.size(), reread, check),
                 "accepted bytes written back are accepted");
    fuzz::expect(std::memcmp(out, reread, sizeof out) == 0, "accepted bytes written back read the same");
    return 0;
}
