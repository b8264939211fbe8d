/*
 * Turns the capture program's command line into a checked Options value and supplies the text of
 * --help. One constant table lists the options; parse_arguments reads the arguments against it and
 * help_text prints it. Each value goes through a small parser that either returns a value within
 * its limits or throws a usage fault whose message names the trouble. Rules that tie options
 * together are tested only after the whole line is read, so options may come in any order. Nothing
 * here opens a file or keeps state between calls.
 */
#include "programs/capture/options.hpp"

#include <algorithm>
#include <cctype>

#include "host/arguments/arguments.hpp"

namespace capture {

// Also the head of help_text, which supplies the newline this text lacks at its end.
const char* const usage_line =
    "usage: phosphor-capture [--frames A-B] [--png DIR [--smallest]] [--gif FILE] [--video FILE.mp4|FILE.mkv "
    "[--lossy]]\n"
    "                        [--dump FILE|-] [--assets DIR] [--advert FILE] [--keys F:CODE,...]\n"
    "                        [--scale K] [--aspect] [--quiet] [--help] [--version]";

namespace {

// Where the options' help begins in --help.
constexpr int help_column = 20;

// Each option once: its name, what it takes and its help. The man page's
// OPTIONS name the same (a test holds them to this table).
constexpr arguments::Option option_table[] = {
    {"--frames", "A-B",
     "the frames to record; N alone is N-N (default 1-732,\n"
     "one pass through the message); at most 10000000"},
    {"--png", "DIR",
     "DIR/frame_00001.png ...: 320x200 indexed PNGs, each with\n"
     "its frame's palette; every name has as many digits as\n"
     "the range's last frame (at least 5), so names sort in order"},
    {"--smallest", "",
     "with --png: the smallest PNGs, by deflate's longest search\n"
     "(about a tenth smaller, five times slower to write)"},
    {"--gif", "FILE",
     "an animated GIF at 35 frames a second: every second frame\n"
     "of the range, from its first, with its own colour table.\n"
     "Browsers show delays under 2/100 s as 1/10 s, so the\n"
     "70.086 Hz display cannot be kept frame for frame; the\n"
     "delays (2 or 3 centiseconds) are rounded from the exact\n"
     "time of each frame, so the rate is exact in the long run"},
    {"--video", "FILE",
     "a video of every frame at 25175000/359200 (70.086) frames\n"
     "a second, made by ffmpeg (Debian package ffmpeg), always\n"
     "4:3-corrected and scaled 4 times (1280x960) unless --scale\n"
     "or --lossy is given. The extension picks the container:\n"
     "FILE.mp4: H.264 at -qp 0 in yuv444p (colours within 2 of\n"
     "exact), timed exactly. FILE.mkv: FFV1, bit for bit, but\n"
     "Matroska keeps time in whole milliseconds, so each frame's\n"
     "time is rounded (without drift). Other extensions are\n"
     "refused. A pipe or a device (/dev/stdout) gets a stream:\n"
     "MP4 in fragments unless its name ends in .mkv. Every\n"
     "video says its colours are sRGB; H.264 codes them with\n"
     "the BT.709 matrix in the video range (16-235)"},
    {"--lossy", "",
     "with --video: a small H.264 file for sharing online\n"
     "(-crf 24, yuv420p, about a tenth of the lossless size):\n"
     "each pixel a sharp 2x2 block (640x400, --scale K for\n"
     "K x K), shown at 4:3 (640x480) by the player, timed as\n"
     "the lossless video"},
    {"--dump", "FILE",
     "raw records for tools, one a frame: the 64000 pixel bytes,\n"
     "then the 768 DAC bytes (6-bit values); - is standard output"},
    {"--assets", "DIR",
     "the advert's tables: picture.png and message.txt (the\n"
     "inputs of phosphor-make), picture.raw, palette.raw,\n"
     "scroll_text.raw"},
    {"--advert", "FILE",
     "play the advert FILE carries instead of the built-in one:\n"
     "a .advert file, or any of the intro's programs (a .COM of\n"
     "phosphor-make, phosphor.wasm, the desktop player). A file\n"
     "without a whole advert, or one that breaks a rule, is\n"
     "refused with one line and exit status 2"},
    {"--keys", "F:CODE,...",
     "keys pressed or released: at frame F the key with scan\n"
     "code CODE (0x01, 01h or decimal) goes down, or up for a\n"
     "code of 80h and more, and stays so until the next change.\n"
     "--keys 100:0x01 presses Esc at frame 100, which ends the\n"
     "intro after that frame. (Exactly: from the Esc poll at the\n"
     "end of frame F on, keyboard port 60h reads CODE; before\n"
     "any change it reads 9Ch, Enter released.)"},
    {"--scale", "K",
     "pixels K times larger, nearest neighbour (1-16), in the\n"
     "PNGs, the GIF and the video"},
    {"--aspect", "",
     "PNG and GIF pixels 1.2 times taller, as on a 4:3 screen\n"
     "(--scale 5 --aspect gives 1600x1200)"},
    {"--quiet", "", "no progress bar and no summary on standard error", "-q"},
    {"--help", "", "", "-h"},
    {"--version", "", ""},
};

}  // namespace

// The span views a constant table that lives as long as the program, so callers may keep it.
std::span<const arguments::Option> options() { return option_table; }

// The option list is built from the same table the parser reads, so a changed help string needs no
// edit here. Each raw string begins with a line break right after its opening parenthesis; the
// first one ends the usage line.
std::string help_text() {
    return std::string(usage_line) + R"(
Runs the intro on the virtual PC, as fast as the host allows, and records
what the display shows. Frame n is the picture the n-th pass of the frame
loop copies to video memory (frames count from 1), in the colours the DAC
holds at that copy. The same arguments give the same bytes on every run.

)" + arguments::option_help(option_table, help_column) +
           R"(
On a terminal a progress bar shows the frames recorded, then the video's
encoding. The run ends with one line on standard error naming what was
written, with sizes and frames.

Outputs appear only when all of them are complete: each is written under a
temporary name, put on the disk and renamed into place at the end. A run that
fails or is stopped leaves none of them. Two outputs may not write one file.

Exit status: 0 done; 1 a failure while capturing (a file or folder that
cannot be made or written, a write error, ffmpeg missing or failing); 2 a bad
command line; 128+N stopped by signal N (SIGINT, SIGTERM, SIGHUP, SIGPIPE).
)";
}

// Picks the container from the extension alone, without touching the file. A name with no
// extension gives nothing rather than a fault, which leaves pipes and devices such as /dev/stdout
// usable; an extension other than mp4 or mkv throws.
std::optional<VideoContainer> video_container(const std::string& path) {
    // The folders are cut off first, so that a dot in one of them is not taken for the extension:
    // "out.d/clip" has none.
    const std::string::size_type slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The last dot counts: "a.mkv.mp4" is an MP4.
    const std::string::size_type dot = name.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    // A name that ends in a dot gives an empty extension, which matches neither container and is
    // refused below.
    std::string extension = name.substr(dot + 1);
    // Upper case is accepted, so "CLIP.MP4" works. The cast matters because tolower is undefined
    // for negative values, which bytes above 127 can be in a plain char.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "mp4") return VideoContainer::mp4;
    if (extension == "mkv") return VideoContainer::matroska;
    // The message cuts the extension from the name again, to show it as it was typed and not in
    // lower case.
    throw arguments::usage_fault("--video " + arguments::shown(path) + ": cannot write a ." +
                                 arguments::shown(name.substr(dot + 1)) +
                                 " video; name it .mp4 (H.264) or .mkv (Matroska)");
}

namespace {

// Empty text is refused here, as all_of alone would accept it. Signs, spaces and points fail too,
// so "+5" and " 5" are not numbers.
bool all_digits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Takes the digits only: a 0x prefix or an h suffix must be gone already, since neither letter is
// a hexadecimal digit.
bool all_hex_digits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// A whole number no larger than limit, or nothing; never wraps.
std::optional<std::uint64_t> parse_number(const std::string& text, int base, std::uint64_t limit) {
    // Any base but 10 is checked as hexadecimal, so only 10 and 16 are valid bases.
    if (base == 10 ? !all_digits(text) : !all_hex_digits(text)) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        // The check above leaves only digits and the letters a to f in either case: 'F' becomes
        // 'f' - 'a' + 10 = 15.
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        // Tests value * base + digit <= limit without computing the product, which might wrap.
        // With limit 255 and base 10, "255" passes at its last digit, as 25 is not above (255 - 5)
        // / 10 = 25; "256" fails, as 25 is above (255 - 6) / 10 = 24. The limit must be at least
        // base - 1, or the subtraction itself would wrap.
        if (value > (limit - std::uint64_t(digit)) / std::uint64_t(base)) return std::nullopt;
        value = value * std::uint64_t(base) + std::uint64_t(digit);
    }
    return value;
}

// Gives a frame from 1 to max_frame or throws; `what` opens the message, so that a key's frame is
// told from a range's.
std::uint64_t parse_frame(const std::string& text, const std::string& what) {
    if (!all_digits(text))
        throw arguments::usage_fault(what + " '" + arguments::shown(text) + "' is not a frame number");
    // The digits are checked already, so nothing here can only mean a number that is too large.
    const std::optional<std::uint64_t> value = parse_number(text, 10, max_frame);
    if (!value)
        throw arguments::usage_fault(what + " " + text +
                                     " is past the last frame that can be captured, 10000000");
    // Also catches "000", since it tests the value and not the text.
    if (*value == 0) throw arguments::usage_fault(what + " 0: frames count from 1");
    return *value;
}

// The form decides the base: "10" is 10, while "0x10" and "10h" are both 16. Hexadecimal letters
// without a prefix or suffix, such as "9C", are refused by the decimal branch.
std::uint8_t parse_scan_code(const std::string& text) {
    std::optional<std::uint64_t> value;
    // The size tests ask for at least one character besides the prefix or suffix; a bare "0x" or
    // "h" falls through to the decimal branch and fails there.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        value = parse_number(text.substr(2), 16, 0xFF);
    } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
        value = parse_number(text.substr(0, text.size() - 1), 16, 0xFF);
    } else {
        value = parse_number(text, 10, 0xFF);
    }
    if (!value)
        throw arguments::usage_fault("scan code '" + arguments::shown(text) +
                                     "' is not a byte (0x01, 81h or 0-255)");
    // The limit of 0xFF in all three branches means this cast loses nothing.
    return static_cast<std::uint8_t>(*value);
}

// Keeps empty parts, so n separators always give n + 1 parts: "a,,b" gives "a", "" and "b". A
// stray comma in a key list thus becomes an empty entry, which the caller refuses for its missing
// colon.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = text.find(separator, start);
        // At the last part `end` is npos, and substr cuts the oversized length down to what is
        // left of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

int parse_scale(const std::string& text) {
    // The limit of 1000 only bounds the parsing; the real range is tested next, and both failures
    // give the same message.
    const std::optional<std::uint64_t> value = parse_number(text, 10, 1000);
    if (!value || *value < 1 || *value > std::uint64_t(max_scale)) {
        throw arguments::usage_fault("scale '" + arguments::shown(text) +
                                     "' is not a whole number from 1 to 16");
    }
    return static_cast<int>(*value);
}

}  // namespace

// The result holds 1 <= first <= last <= max_frame. A lone N becomes {N, N}.
recording::FrameRange parse_frame_range(const std::string& text) {
    if (text.empty()) throw arguments::usage_fault("empty frame range");
    // Splits at the first dash; any further dash stays in the second half, where parse_frame
    // refuses it, as in "1-5-9".
    const std::string::size_type dash = text.find('-');
    if (dash == std::string::npos) {
        const std::uint64_t frame = parse_frame(text, "frame");
        return {frame, frame};
    }
    const std::string first_text = text.substr(0, dash);
    const std::string last_text = text.substr(dash + 1);
    if (first_text.empty() || last_text.empty())
        throw arguments::usage_fault("frame range '" + arguments::shown(text) + "' is not A-B");
    // Braces evaluate from left to right, so when both ends are bad the first one is reported.
    const recording::FrameRange range{parse_frame(first_text, "frame"), parse_frame(last_text, "frame")};
    // Equal ends are a valid range of one frame.
    if (range.last < range.first)
        throw arguments::usage_fault("frame range " + arguments::shown(text) +
                                     " is empty: it ends before it starts");
    return range;
}

// Entries may come in any order; the result is never empty, is sorted by frame and has at most one
// change for a frame. "200:0x81,100:0x01" comes back with frame 100 first.
std::vector<recording::KeyChange> parse_key_changes(const std::string& text) {
    if (text.empty()) throw arguments::usage_fault("empty key list");
    std::vector<recording::KeyChange> keys;
    for (const std::string& entry : split(text, ',')) {
        // The first colon divides the entry; a second one ends up in the scan code and is refused
        // there.
        const std::string::size_type colon = entry.find(':');
        if (colon == std::string::npos)
            throw arguments::usage_fault(
                "key '" + arguments::shown(entry) +
                "' is not F:CODE, a frame and a scan code: 100:0x01 presses Esc at frame 100");
        const std::uint64_t frame = parse_frame(entry.substr(0, colon), "key frame");
        keys.push_back({frame, parse_scan_code(entry.substr(colon + 1))});
    }
    std::stable_sort(
        keys.begin(), keys.end(),
        [](const recording::KeyChange& a, const recording::KeyChange& b) { return a.frame < b.frame; });
    // Equal frames are neighbours only because of the sort, so comparing each entry with the one
    // before it finds every duplicate.
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].frame == keys[i - 1].frame) {
            throw arguments::usage_fault(
                "two keys for frame " + std::to_string(keys[i].frame) +
                ": the intro reads the keyboard once a frame, so only one change a frame is seen");
        }
    }
    return keys;
}

// Reads every argument first, then checks the options against each other. Throws at the first
// fault, so a caller gets either a consistent Options or none.
Options parse_arguments(const std::vector<std::string>& arguments) {
    Options options;
    bool frames_given = false;
    bool keys_given = false;
    for (arguments::Arguments read(arguments, option_table); read.next();) {
        const arguments::Option* option = read.option();
        const std::string& given = read.name();
        if (!option) throw arguments::usage_fault("unexpected argument '" + arguments::shown(given) + "'");
        // The branches compare the table's own name, not the argument as given. A new table entry
        // needs a branch below: without one it would be accepted and do nothing.
        const std::string name = option->name;
        const auto value = [&] { return read.value(); };
        // For options that take a path: the slot doubles as the mark that the option was seen, so
        // a second --gif is refused rather than replacing the first.
        const auto path = [&](std::optional<std::string>& slot) {
            if (slot) throw arguments::usage_fault(arguments::shown(given) + " given twice");
            std::string text = value();
            if (text.empty())
                throw arguments::usage_fault(arguments::shown(given) + " needs a path, not an empty string");
            slot = std::move(text);
        };
        // Unlike paths, a flag may be repeated, since setting it again changes nothing.
        const auto flag = [&](bool& slot) {
            read.no_value();
            slot = true;
        };

        if (name == "--help") {
            // The first of --help and --version wins, because the action changes only while it is
            // still capture. Reading goes on, so a bad argument after --help is still a fault.
            if (options.action == Action::capture) options.action = Action::help;
        } else if (name == "--version") {
            if (options.action == Action::capture) options.action = Action::version;
        } else if (name == "--frames") {
            if (frames_given) throw arguments::usage_fault("--frames given twice");
            frames_given = true;
            options.frames = parse_frame_range(value());
        } else if (name == "--keys") {
            if (keys_given) throw arguments::usage_fault("--keys given twice");
            keys_given = true;
            options.keys = parse_key_changes(value());
        } else if (name == "--png") {
            path(options.png_dir);
        } else if (name == "--gif") {
            path(options.gif_file);
        } else if (name == "--video") {
            path(options.video_file);
        } else if (name == "--dump") {
            path(options.dump_file);
        } else if (name == "--assets") {
            path(options.assets_dir);
        } else if (name == "--advert") {
            path(options.advert_file);
        } else if (name == "--scale") {
            // parse_scale gives at least 1, so a scale already set always tests true here.
            if (options.scale) throw arguments::usage_fault("--scale given twice");
            options.scale = parse_scale(value());
        } else if (name == "--aspect") {
            flag(options.aspect);
        } else if (name == "--lossy") {
            flag(options.lossy);
        } else if (name == "--smallest") {
            flag(options.smallest);
        } else if (name == "--quiet") {
            flag(options.quiet);
        }
    }
    // Help and version need no output and skip the checks below: "--help --lossy" passes, though
    // --lossy alone does not.
    if (options.action != Action::capture) return options;
    // --assets is enough by itself, as it asks for tables and not for frames.
    if (!options.records_frames() && !options.assets_dir) {
        throw arguments::usage_fault("no output requested: give --png, --gif, --video, --dump or --assets");
    }
    if (options.lossy && !options.video_file)
        throw arguments::usage_fault("--lossy is for --video: there is no video to make");
    if (options.smallest && !options.png_dir)
        throw arguments::usage_fault("--smallest is for --png: there are no PNGs to make");
    // Called only for its throw: an unsupported extension is refused while the command line is
    // read, before any frame is captured. The container itself is dropped.
    if (options.video_file) video_container(*options.video_file);
    return options;
}

}  // namespace capture
