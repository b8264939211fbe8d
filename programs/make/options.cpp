#include "programs/make/options.hpp"

#include "host/advert/dos_name.hpp"

namespace make {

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
     "the palette; the built-in one without. Each input may\n"
     "hold at most 16 MB."},
    {"--name", "NAME",
     "the DOS name of the program, 1 to 8 letters, digits or\n"
     "! # $ % & ' ( ) - @ ^ _ ` { } ~ (made uppercase), not\n"
     "the name of a DOS device (CON, PRN, AUX, NUL, COM1-COM9,\n"
     "LPT1-LPT9, CLOCK$); PHOSPHOR unless given"},
    {"--out", "DIR", "the folder to make; its parent must exist"},
    {"--force", "",
     "replace DIR if it exists, but only a DIR that phosphor-make\n"
     "made and that holds nothing but the files it wrote there,\n"
     "as they were written (its file .phosphor-make lists them);\n"
     "never another folder, one that holds an input, the\n"
     "current or the home folder, or a mount point"},
    {"--help", "", "", "-h"},
    {"--version", "", ""},
};

}  // namespace

std::span<const arguments::Option> options() { return option_table; }

const char* const usage_line =
    "usage: phosphor-make [--message FILE] [--picture FILE] [--name NAME] [--force] --out DIR\n"
    "                     [--help] [--version]";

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
Every broken rule is reported, each with its place, e.g.
  message.txt:14:3: 'Q' is not a character of the font (the font has no capitals)
  picture.png: pixel (200, 30): index 40 above 31 in rows 0-63, which reach the screen

Exit status: 0 done, 1 a failure while writing DIR (nothing is left of it,
and an old DIR stays), 2 a bad command line, a broken input or a DIR that
--force may not replace (and then nothing is written).
)";
}

std::string dos_name(const std::string& text) {
    char name[9], fault[256];
    if (!advert::read_dos_name(text.data(), text.size(), name, fault, sizeof fault))
        throw arguments::usage_fault("--name " + arguments::shown(fault));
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
        // Help and version are done instead of the work, but the rest of
        // the command line must still be one the tool takes.
        if (name == "--help" || name == "--version") {
            if (options.action == Action::make) options.action = name == "--help" ? Action::help : Action::version;
            continue;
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
    if (!have_out && options.action == Action::make) throw arguments::usage_fault("no output folder: give --out DIR");
    return options;
}

}  // namespace make
