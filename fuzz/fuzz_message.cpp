// A message in its text form, as anyone may write one: parse_message either
// accepts it with bytes that keep every rule of the typewriter's table and
// that the same text gives again when written back, or refuses it with one
// line naming a place inside the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "assets/rules.hpp"
#include "assets/scroll_text.hpp"
#include "contract.hpp"

namespace {

constexpr int line_bytes = 20, page_bytes = 6 * line_bytes + 1, shown_positions = 17;

// The text form of accepted bytes: a plain line where centring puts it back
// in place, an indented one otherwise.
std::string written_back(const std::uint8_t* bytes) {
    std::string text = "# written back\n";
    for (int page = 0; page < 4; ++page) {
        text += "== page " + std::to_string(page + 1) + " ==\n";
        for (int line = 0; line < 6; ++line) {
            const std::uint8_t* at = bytes + page * page_bytes + line * line_bytes;
            int first = 0, end = 19;
            while (first < end && at[first] == ' ') ++first;
            while (end > first && at[end - 1] == ' ') --end;
            const int length = end - first;
            if (length == 0 || first == (shown_positions - length) / 2) {
                text.append(reinterpret_cast<const char*>(at + first), std::size_t(length));
            } else {
                fuzz::expect(first > 0, "an accepted line is centred or indented");
                text.append(reinterpret_cast<const char*>(at), std::size_t(end));
            }
            text += '\n';
        }
    }
    return text;
}

// The number of lines a text has, a last line without its break included.
int lines_in(const std::uint8_t* data, std::size_t size) {
    int lines = 1;
    const std::uint8_t* end = data + size;
    for (const std::uint8_t* at = data;
         (at = static_cast<const std::uint8_t*>(std::memchr(at, '\n', std::size_t(end - at))));) {
        if (++at == end) break;
        ++lines;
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

    const std::string again = written_back(out);
    std::uint8_t reread[assets::scroll_text_bytes];
    fuzz::expect(assets::parse_message(again.data(), again.size(), reread, check),
                 "accepted bytes written back are accepted");
    fuzz::expect(std::memcmp(out, reread, sizeof out) == 0, "accepted bytes written back read the same");
    return 0;
}
