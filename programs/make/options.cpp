#include "programs/make/options.hpp"

#include <cstring>

namespace make {

namespace {

// Besides letters and digits, what a DOS file name may hold.
constexpr const char* dos_punctuation = "!#$%&'()-@^_`{}~";

}  // namespace

const char* const usage_line =
    "usage: phosphor-make [--message FILE] [--picture FILE] [--name NAME] [--force] --out DIR\n"
    "                     [--help] [--version]";

namespace {

// Where the options' help begins in --help.
constexpr int help_column = 18;

// Each option once: its name, what it takes and its help. The man page's
// OPTIONS name the same (a test holds them to this table).
constexpr arguments::Option option_table[] = {
    {"--message", "FILE",
     "the message, in the text form of message.txt (as\n"
     "phosphor-capture --assets writes it; the comments at its\n"
     "top give the form and the rules); the built-in one without"},
    {"--picture", "FILE",
     "the picture: a 320 x 100 PNG of 8-bit palette indices laid\n"
     "out like picture.png from phosphor-capture --assets (the\n"
     "logo above, the font strip below), whose colour table gives\n"
     "the palette; the built-in one without"},
    {"--name", "NAME",
     "the DOS name of the program, 1 to 8 letters, digits or\n"
     "! # $ % & ' ( ) - @ ^ _ ` { } ~ (made uppercase);\n"
     "PHOSPHOR unless given"},
    {"--out", "DIR", "the folder to make; its parent must exist"},
    {"--force", "",
     "replace DIR if it exists (without it, an existing DIR is\n"
     "refused)"},
    {"--help", "", "", "-h"},
    {"--version", "", ""},
};

}  // namespace

std::span<const arguments::Option> options() { return option_table; }

std::string help_text() {
    return std::string(usage_line) + R"(

Makes the intro with another advert: your message, your picture, or both.
It checks every rule of the advert's tables, then writes into DIR, all at
once or not at all:

  NAME.COM     the DOS program with the new advert
  NAME.advert  the advert block alone: phosphor NAME.advert plays it,
               phosphor-capture --advert NAME.advert records it
  web/         the web page with the new advert, its link preview drawn
               from a frame of it (copy the folder to a server)
  FILE_ID.DIZ  the archive description: the message's first page

)" + arguments::option_help(option_table, help_column) + R"(
A broken rule is reported with its place, e.g.
  message.txt:14:3: 'Q' is not a character of the font (the font has no capitals)
  picture.png: pixel (200, 30): index 0 inside the logo area

Exit status: 0 done, 1 a failure while writing DIR, 2 a bad command line or
a broken input (and then nothing is written).
)";
}

std::string dos_name(const std::string& text) {
    if (text.empty() || text.size() > 8) {
        throw arguments::usage_fault("--name '" + arguments::shown(text) + "' has " + std::to_string(text.size()) +
                                     " characters; a DOS name has 1 to 8");
    }
    std::string name;
    for (const char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && (c == '\0' || std::strchr(dos_punctuation, c) == nullptr)) {
            throw arguments::usage_fault("--name '" + arguments::shown(text) + "': '" + arguments::shown(std::string(1, c)) +
                                         "' cannot be in a DOS name (letters, digits and " + dos_punctuation + " can)");
        }
        name += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    return name;
}

Options parse_arguments(const std::vector<std::string>& arguments) {
    Options options;
    bool have_out = false, have_name = false;
    for (arguments::Arguments read(arguments, option_table); read.next();) {
        const arguments::Option* option = read.option();
        const std::string& given = read.name();
        if (!option) throw arguments::usage_fault("unexpected argument '" + arguments::shown(given) + "'");
        const std::string name = option->name;
        if (name == "--help") {
            options.action = Action::help;
            return options;
        }
        if (name == "--version") {
            options.action = Action::version;
            return options;
        }
        if (name == "--force") {
            read.no_value();
            options.force = true;
            continue;
        }
        const std::string value = read.value();
        if (value.empty()) throw arguments::usage_fault(arguments::shown(given) + " needs a value");
        auto once = [&](bool given_before) {
            if (given_before) throw arguments::usage_fault(arguments::shown(given) + " given twice");
        };
        if (name == "--message") {
            once(options.message_file.has_value());
            options.message_file = value;
        } else if (name == "--picture") {
            once(options.picture_file.has_value());
            options.picture_file = value;
        } else if (name == "--name") {
            once(have_name);
            have_name = true;
            options.name = dos_name(value);
        } else {
            once(have_out);
            have_out = true;
            options.out_dir = value;
        }
    }
    if (!have_out) throw arguments::usage_fault("no output folder: give --out DIR");
    return options;
}

}  // namespace make
