// The advert maker's command line, built from the input: the arguments are
// the pieces between NUL bytes. make::parse_arguments either gives options
// within their limits (a DOS name, non-empty paths), which the command line
// written back from them gives again, or throws one fault of the command
// line whose line is one line; nothing else escapes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "contract.hpp"
#include "host/logo/choices.hpp"
#include "platform/pc.hpp"
#include "programs/make/options.hpp"

namespace {

void expect_within_limits(const make::Options& options) {
    using fuzz::expect;
    // With --help or --version nothing else is checked, and written_back and same ignore the rest
    // as well.
    if (options.action != make::Action::make) return;
    expect(!options.name.empty() && options.name.size() <= 8, "a DOS name of 1 to 8 characters");
    // A lower-case letter breaks the promise, so the parser has to refuse it or turn it into a
    // capital: MY-AD1 passes, my-ad1 does not.
    for (const char c : options.name)
        expect((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("!#$%&'()-@^_`{}~", c),
               "a DOS name in capitals, digits and DOS-safe punctuation");
    // Both sides are bools, so != is an exclusive or: a folder and a template together fail, and
    // so does neither. written_back relies on this when it writes just one of the two.
    expect(!options.out_dir.empty() != bool(options.template_dir),
           "an output folder or a template's, not both");
    for (const auto* file : {&options.logo_file, &options.font_file, &options.template_dir})
        expect(!*file || !(*file)->empty(), "a logo's, a font's or a template's name is never empty");
    expect(!(options.logo_file && options.picture_file), "a logo or a picture, not both");
    expect(!options.message_file || !options.message_file->empty(), "a message file's name is never empty");
    expect(!options.picture_file || !options.picture_file->empty(), "a picture file's name is never empty");
    expect(!options.diz_file || !options.diz_file->empty(), "a description file's name is never empty");
    for (const auto* text : {&options.board, &options.description}) {
        if (!*text) continue;
        expect(!(*text)->empty(), "a page's text is never empty");
        // Without the cast, a byte such as 0xE9 would be negative where char is signed and would
        // fail as a control character; as unsigned it is 233 and passes.
        for (const char c : **text)
            expect(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F,
                   "a page's text holds no control character");
    }
}

// Channels of 255, 128 and 0 give #FF8000. With channels up to 255 the text is seven characters,
// which with the terminator fill the buffer exactly.
std::string hex(logo::Rgb colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.red, colour.green, colour.blue);
    return text;
}

// Both triples have to match: two tints with the same target but different amounts are different
// tints.
bool same_tint(const assets::Tint& a, const assets::Tint& b) {
    return std::memcmp(a.target, b.target, 3) == 0 && std::memcmp(a.amount, b.amount, 3) == 0;
}

std::vector<std::string> written_back(const make::Options& options) {
    if (options.action == make::Action::help) return {"--help"};
    if (options.action == make::Action::version) return {"--version"};
    std::vector<std::string> out;
    if (options.message_file) out.push_back("--message=" + *options.message_file);
    if (options.picture_file) out.push_back("--picture=" + *options.picture_file);
    out.push_back("--name=" + options.name);
    if (options.board) out.push_back("--board=" + *options.board);
    if (options.description) out.push_back("--description=" + *options.description);
    // Written when the setting is off, as is --no-squash below, so leaving the flag out has to
    // read back as on.
    if (!options.credit) out.push_back("--no-credit");
    if (options.diz_file) out.push_back("--diz=" + *options.diz_file);
    if (options.zip) out.push_back("--zip");
    if (options.video) out.push_back("--video");
    if (options.gif) out.push_back("--gif");
    if (options.logo_file) out.push_back("--logo=" + *options.logo_file);
    if (options.font_file) out.push_back("--font=" + *options.font_file);
    // The colour is written only when it was given. A background that differs from the parser's
    // default without background_given set would therefore be lost, and same would report it.
    if (options.background_given) out.push_back("--background=" + hex(options.fitting.background));
    // Any value other than none and ordered is written as diffuse, so a new kind of dither needs
    // its own branch here or it reads back as the wrong one.
    if (options.dither_given)
        out.push_back(std::string("--dither=") + (options.fitting.dither == logo::Dither::none ? "none"
                                                  : options.fitting.dither == logo::Dither::ordered
                                                      ? "ordered"
                                                      : "diffuse"));
    if (!options.fitting.squash) out.push_back("--no-squash");
    // A named tint by its name, any other by the colour its target shows.
    std::string tint = hex({platform::pc::dac_to_8bit(options.tint.target[0]),
                            platform::pc::dac_to_8bit(options.tint.target[1]),
                            platform::pc::dac_to_8bit(options.tint.target[2])});
    // The loop does not stop at a match, so the last equal name wins; any of them stands for the
    // same target and amount.
    for (std::size_t i = 0; i < logo::named_tint_count; ++i)
        if (same_tint(logo::named_tints[i].tint, options.tint)) tint = logo::named_tints[i].name;
    out.push_back("--tint=" + tint);
    if (options.force) out.push_back("--force");
    if (options.template_dir)
        out.push_back("--template=" + *options.template_dir);
    else
        out.push_back("--out=" + options.out_dir);
    return out;
}

// --help and --version are done instead of the work: what else was given
// is of no use.
bool same(const make::Options& a, const make::Options& b) {
    if (a.action != make::Action::make) return a.action == b.action;
    // key_background has no argument of its own in written_back, so it has to come back from the
    // options that are written. Comparing the two given flags also tells a default spelled out
    // from one left alone.
    return a.action == b.action && a.message_file == b.message_file && a.picture_file == b.picture_file &&
           a.name == b.name && a.board == b.board && a.description == b.description && a.credit == b.credit &&
           a.diz_file == b.diz_file && a.zip == b.zip && a.video == b.video && a.gif == b.gif &&
           a.force == b.force && a.out_dir == b.out_dir && a.logo_file == b.logo_file &&
           a.font_file == b.font_file && a.template_dir == b.template_dir &&
           a.background_given == b.background_given && a.fitting.background == b.fitting.background &&
           a.fitting.key_background == b.fitting.key_background && a.dither_given == b.dither_given &&
           a.fitting.dither == b.fitting.dither && a.fitting.squash == b.fitting.squash &&
           same_tint(a.tint, b.tint);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The order is parse, expect_within_limits, written_back, parse again, same. A refused command
    // line ends after the first parse, once its fault has been checked.
    fuzz::expect_options_round_trip(fuzz::arguments_of(data, size), make::parse_arguments,
                                    expect_within_limits, written_back, same);
    return 0;
}
