/*
 * Turns the command line into one Options value, or throws a usage fault at the first rule it
 * breaks. A single table of options feeds both the argument reader and the option list in the help
 * text, so the two agree on names and arity. Parsing runs in two stages: a loop takes the
 * arguments in order, checking each value and refusing a second one for the same option, and then
 * the combinations are checked, since those depend on the whole line. File and folder names are
 * only stored here, not opened.
 */
#include "programs/make/options.hpp"

#include "host/advert/dos_name.hpp"
#include "host/advert/page_text.hpp"
#include "host/logo/choices.hpp"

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
    {"--board", "NAME",
     "the board's name on the web page (its title, its caption\n"
     "and what a link to it shows) and in FILE_ID.DIZ; the name\n"
     "the message's first page gives unless given"},
    {"--description", "TEXT",
     "the web page's description, for search engines and link\n"
     "previews; one that names the board unless given"},
    {"--no-credit", "", "leave out the small \"made with Phosphor\" link on the page"},
    {"--diz", "FILE",
     "FILE_ID.DIZ as written in FILE: at most 10 lines of at most\n"
     "45 characters; made from the advert unless given"},
    {"--zip", "",
     "also NAME.ZIP for the boards' file areas: NAME.COM and\n"
     "FILE_ID.DIZ, deflated, as a DOS unzipper reads it"},
    {"--video", "",
     "also NAME.mp4, one pass of the message as a small H.264\n"
     "video (phosphor-capture --video --lossy); needs ffmpeg"},
    {"--gif", "", "also NAME.gif, one pass of the message (phosphor-capture --gif)"},
    {"--classic", "",
     "keep the built-in message's look as well: four pages of six\n"
     "lines in the first strip's characters, the phone numbers of\n"
     "page 1, the rule and operators of page 3, the credits and\n"
     "date of page 4"},
    {"--out", "DIR", "the folder to make; its parent must exist"},
    {"--force", "",
     "replace DIR if it exists, but only a DIR that phosphor-make\n"
     "made and that holds nothing but the files it wrote there,\n"
     "as they were written (its file .phosphor-make lists them);\n"
     "never another folder, one that holds an input, the\n"
     "current or the home folder, or a mount point"},
    {"--logo", "FILE",
     "the logo: any PNG or JPEG, fitted into the rows of the\n"
     "picture that reach the screen (scaled down if larger,\n"
     "centred) and reduced to the 32 colours they hold; the\n"
     "maker's font strips below it. Not with --picture"},
    {"--background", "COLOUR",
     "with --logo: #RRGGBB, the colour that transparent pixels\n"
     "and the logo's own pixels of that colour become, the\n"
     "screen's colour around the logo; black unless given"},
    {"--dither", "KIND",
     "with --logo of more than 32 colours: none (the default),\n"
     "ordered (a steady pattern) or diffuse (the closest average)"},
    {"--no-squash", "",
     "with --logo: keep its pixels as they are, for a logo drawn\n"
     "for mode 13h; without, a logo drawn for square pixels is\n"
     "squashed to 5/6 of its height, as mode 13h pixels are 1.2\n"
     "times taller than wide"},
    {"--tint", "TINT",
     "the window's tint over the logo: red (the default), green,\n"
     "blue, amber, cyan, magenta, grey, or a colour #RRGGBB"},
    {"--font", "FILE",
     "the font strips as a PNG of two colours, the letters and\n"
     "the paper (the colour of most pixels): 320 x 6 (the first\n"
     "strip) or 320 x 14 (both, rows 0-5 and 8-13), as font.png\n"
     "from --template has them"},
    {"--template", "DIR",
     "instead of --out: write the advert's template into DIR:\n"
     "picture.png, logo.png (the logo alone at square pixels),\n"
     "font.png (white on black) and message.txt, which a paint\n"
     "program and an editor change and --picture, --logo, --font\n"
     "and --message take back"},
    {"--help", "", "", "-h"},
    {"--version", "", ""},
};

// A text of the page: one line, no control characters.
std::string one_line(const std::string& option, const std::string& text) {
    // An empty fault means the text is accepted. Otherwise it holds the reason, which goes after
    // the option and the text, as in --board 'text': reason.
    const std::string fault = advert::page_text_fault(text);
    if (!fault.empty())
        throw arguments::usage_fault(arguments::shown(option) + " '" + arguments::shown(text) +
                                     "': " + fault);
    return text;
}

}  // namespace

// The span views the static table without copying it, so it stays valid for the whole run.
std::span<const arguments::Option> options() { return option_table; }

// Written by hand, unlike the option list in the help: an option added to the table has to be
// added here too. The help text begins with this same string.
const char* const usage_line =
    "usage: phosphor-make [--message FILE] [--picture FILE] [--name NAME] [--board NAME]\n"
    "                     [--description TEXT] [--no-credit] [--diz FILE] [--zip] [--video] [--gif]\n"
    "                     [--logo FILE] [--background COLOUR] [--dither KIND] [--no-squash]\n"
    "                     [--tint TINT] [--font FILE] [--template DIR]\n"
    "                     [--classic] [--force] --out DIR [--help] [--version]";

// Joins the usage line, fixed prose and the option list made from the table. Only that list
// follows the table by itself; the files named in the prose and the exit statuses have to be kept
// in step by hand.
std::string help_text() {
    return std::string(usage_line) + R"(

Makes the intro with another advert: your logo (or a whole picture), your
message, or both. It checks every rule of the advert's tables, then writes
into DIR, all at once or not at all:

  NAME.COM     the DOS program with the new advert
  NAME.advert  the advert block alone: phosphor NAME.advert plays it,
               phosphor-capture --advert NAME.advert records it
  web/         the web page with the new advert, named for the board, its
               link preview drawn from a frame of it and its icons from
               the logo (copy the folder to a server)
  FILE_ID.DIZ  the archive description: what the file is and how to
               reach the board (the message's addresses)
  NAME.ZIP, NAME.mp4, NAME.gif  with --zip, --video, --gif

)" + arguments::option_help(option_table, help_column) +
           R"(
Every broken rule is reported at once (the first 20, then how many more),
each with its place, e.g.
  message.txt:14:3: 'Q' is not a character of the font (the font has no capitals); it has ...
  picture.png: pixel (11, 63): colour (255, 44, 0) is not one the DAC shows: green 44 lies between 40 and 45

Exit status: 0 done, 1 a failure while writing DIR (nothing is left of it,
and an old DIR stays), 2 a bad command line, a broken input or a DIR that
--force may not replace (and then nothing is written).
)";
}

// Checks a program name and gives back the form that read_dos_name wrote, not the text as typed. A
// refused name ends in a usage fault that carries the reader's own reason.
std::string dos_name(const std::string& text) {
    // Nine bytes hold the longest name, 8 characters, and its closing NUL. The reader gets the
    // size of the fault buffer but not of this one, so the 9 must stay in step with the 8
    // character limit.
    char name[9], fault[256];
    if (!advert::read_dos_name(text.data(), text.size(), name, fault, sizeof fault))
        throw arguments::usage_fault("--name " + arguments::shown(fault));
    return name;
}

// Throws on the first fault, so a caller gets either a complete Options or none. After --help or
// --version the result may lack an output folder, so the action has to be looked at before the
// other fields are used.
Options parse_arguments(const std::vector<std::string>& arguments) {
    Options options;
    // These three record that an option was seen where its field cannot tell. A --tint that names
    // the default colour, for instance, leaves the same value as no --tint at all, yet a second
    // one must still be refused.
    bool have_out = false, have_name = false, have_tint = false;
    for (arguments::Arguments read(arguments, option_table); read.next();) {
        const arguments::Option* option = read.option();
        const std::string& given = read.name();
        // No option means a bare word. The tool takes no positional arguments, so a stray word is
        // a fault even after --help.
        if (!option) throw arguments::usage_fault("unexpected argument '" + arguments::shown(given) + "'");
        // The table's name, not the typed one, is compared below, so -h is handled as --help. The
        // typed one is kept for the messages. Being a std::string, it compares by content and not
        // by pointer.
        const std::string name = option->name;
        // Help and version are done instead of the work, but the rest of
        // the command line must still be one the tool takes.
        if (name == "--help" || name == "--version") {
            // The first of the two wins: with --version --help the action is already version when
            // --help comes, and stays so.
            if (options.action == Action::make)
                options.action = name == "--help" ? Action::help : Action::version;
            continue;
        }
        // The switches take no value and may be repeated, since setting one twice changes nothing.
        // The last branch inside stands for --gif, so a switch added to this condition without a
        // branch of its own would turn on the GIF.
        if (name == "--force" || name == "--no-credit" || name == "--zip" || name == "--video" ||
            name == "--gif" || name == "--no-squash" || name == "--classic") {
            read.no_value();
            if (name == "--force")
                options.force = true;
            else if (name == "--no-squash")
                options.fitting.squash = false;
            else if (name == "--classic")
                options.classic = true;
            else if (name == "--no-credit")
                options.credit = false;
            else if (name == "--zip")
                options.zip = true;
            else if (name == "--video")
                options.video = true;
            else
                options.gif = true;
            continue;
        }
        const std::string value = read.value();
        // Refusing an empty value here, as in --board "", means the branches below never store an
        // empty file name, folder or text.
        if (value.empty()) throw arguments::usage_fault(arguments::shown(given) + " needs a value");
        // Has to be called before the branch stores its value or sets its flag; afterwards it
        // would find the option already given and refuse its first use.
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
        } else if (name == "--board" || name == "--description") {
            // Both are texts for the page and follow the same rules, so the branch picks the field
            // by reference and shares the check.
            std::optional<std::string>& text = name == "--board" ? options.board : options.description;
            once(text.has_value());
            text = one_line(given, value);
        } else if (name == "--logo" || name == "--font" || name == "--template") {
            // A reference to the chosen field, so the duplicate check and the store below work on
            // the same one of the three.
            std::optional<std::string>& file = name == "--logo"   ? options.logo_file
                                               : name == "--font" ? options.font_file
                                                                  : options.template_dir;
            once(file.has_value());
            file = value;
        } else if (name == "--background") {
            once(options.background_given);
            options.background_given = true;
            if (!logo::read_colour(value, options.fitting.background))
                throw arguments::usage_fault("--background '" + arguments::shown(value) +
                                             "': give a colour as #RRGGBB, e.g. #000000 for black");
            // Set only when a colour was given: the logo's own pixels of that colour then count as
            // background too. Without the option, the field keeps its default.
            options.fitting.key_background = true;
        } else if (name == "--dither") {
            once(options.dither_given);
            options.dither_given = true;
            if (!logo::read_dither(value, options.fitting.dither))
                throw arguments::usage_fault("--dither '" + arguments::shown(value) +
                                             "': none, ordered or diffuse");
        } else if (name == "--tint") {
            once(have_tint);
            have_tint = true;
            // The list of tint names in the message comes from the logo code, so it follows the
            // tints known there.
            if (!logo::read_tint(value, options.tint))
                throw arguments::usage_fault("--tint '" + arguments::shown(value) +
                                             "': " + logo::tint_names() + " or a colour #RRGGBB");
        } else if (name == "--diz") {
            once(options.diz_file.has_value());
            options.diz_file = value;
        } else {
            // What remains is --out. An option with a value that is added to the table but gets no
            // branch above would land here and be taken for the output folder.
            once(have_out);
            have_out = true;
            options.out_dir = value;
        }
    }
    // Help and version need no output folder and no logo, so the checks on combinations are
    // skipped: --help alone is a complete command line.
    if (options.action != Action::make) return options;
    if (have_out && options.template_dir)
        throw arguments::usage_fault(
            "--template writes the template instead of the program: give --out or --template");
    // With the check above, exactly one of --out and --template gets past this point.
    if (!have_out && !options.template_dir) throw arguments::usage_fault("no output folder: give --out DIR");
    // The logo makes the picture's logo area; a picture would make it too.
    if (options.logo_file && options.picture_file)
        throw arguments::usage_fault(
            "--logo and --picture both give the logo: give one (--font changes the strips of either)");
    // The given flags matter here, not the values: --dither none without a logo is refused
    // although none is the default. Squash needs no such flag, as only --no-squash makes it false.
    // If several are present, the message names the first in the order --no-squash, --background,
    // --dither. --tint and --font are not tested, so they are accepted without --logo.
    if (!options.logo_file && (!options.fitting.squash || options.background_given || options.dither_given))
        throw arguments::usage_fault(std::string(!options.fitting.squash    ? "--no-squash"
                                                 : options.background_given ? "--background"
                                                                            : "--dither") +
                                     " fits a logo: give it with --logo FILE");
    return options;
}

}  // namespace make
