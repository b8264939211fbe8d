// The desktop player's command line: what each argument vector asks for,
// and the one line that names what is wrong with a bad one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/player/options.hpp"

namespace {

using player::PlayerAction;
using player::PlayerOptions;
using sdl::Size;

// Starts from a default PlayerOptions and lets the callback alter it, so an expected row spells
// out just the fields that differ from the defaults. The parameter is a plain function pointer, so
// the lambdas passed in cannot capture anything.
PlayerOptions with(void (*change)(PlayerOptions&)) {
    PlayerOptions options;
    change(options);
    return options;
}

// Compares the whole parsed PlayerOptions with the expected one by its operator==, so a row can
// also catch an argument that changes a compared field it should leave alone. The first row pins
// an empty command line to the defaults.
TEST(PlayerOptions, EachArgumentVectorAsksForItsOwnWindowAndAdvert) {
    struct Case {
        std::vector<std::string> arguments;
        PlayerOptions options;
    };
    const std::vector<Case> cases = {
        {{}, PlayerOptions{}},
        {{"--fullscreen"}, with([](PlayerOptions& o) { o.fullscreen = true; })},
        {{"--window", "1000x750"}, with([](PlayerOptions& o) {
             o.window = Size{1000, 750};
         })},
        {{"--window=160X120"}, with([](PlayerOptions& o) {
             // A capital X separates the sides as well, and 160x120 is the smallest size accepted:
             // the refusal table below has 159x120 one pixel under it.
             o.window = Size{160, 120};
         })},
        {{"--scale", "1"}, with([](PlayerOptions& o) {
             // The scale multiplies 320x240, not the 320x200 of the picture's own pixels, so 5
             // gives 1600x1200 and the upper limit of 16 gives 5120x3840.
             o.window = Size{320, 240};
         })},
        {{"--scale=5", "--integer"}, with([](PlayerOptions& o) {
             o.window = Size{1600, 1200}, o.integer = true;
         })},
        {{"--integer", "--fullscreen", "board.advert"}, with([](PlayerOptions& o) {
             o.integer = o.fullscreen = true;
             o.advert_file = "board.advert";
         })},
        {{"PHOSPHOR.COM", "--scale", "16"}, with([](PlayerOptions& o) {
             o.advert_file = "PHOSPHOR.COM";
             o.window = Size{5120, 3840};
         })},
        // --help and --version win over whatever stands around them.
        {{"--scale", "2", "--help", "--bogus"}, with([](PlayerOptions& o) {
             // What came before --help is still applied, hence 640x480 from the scale of 2, while
             // the unknown --bogus after it raises no fault.
             o.window = Size{640, 480};
             o.action = PlayerAction::help;
         })},
        {{"-h"}, with([](PlayerOptions& o) { o.action = PlayerAction::help; })},
        {{"--version"}, with([](PlayerOptions& o) { o.action = PlayerAction::version; })},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments) line += argument + ' ';
        EXPECT_EQ(player::parse_player_arguments(c.arguments), c.options) << line;
    }
}

TEST(PlayerOptions, ABadCommandLineIsRefusedWithItsProblemNamed) {
    struct Case {
        std::vector<std::string> arguments;
        // Looked for as a substring of the message, so a row may give just the part that matters
        // to it.
        std::string problem;
    };
    // Numeric rows sit just outside the limits, such as scales 0 and 17 around 1 to 16. The
    // twenty-digit scale exceeds what 64 bits hold and must be refused, not wrapped into range.
    // Size conflicts are tried in both orders, since either option may come first.
    const std::vector<Case> cases = {
        {{"--fast"}, "unknown option '--fast'"},
        {{"-f"}, "unknown option '-f'"},
        {{"--window"}, "--window needs a value"},
        {{"--window", "960"}, "window size '960' is not WxH"},
        {{"--window", "960x"}, "is not WxH"},
        {{"--window", "-960x720"}, "is not WxH"},
        {{"--window", "159x120"}, "smaller than the smallest window, 160x120"},
        {{"--window", "20000x720"}, "is not WxH"},
        {{"--window", "960x720", "--window", "640x480"}, "--window given twice"},
        {{"--scale", "0"}, "scale '0' is not a whole number from 1 to 16"},
        {{"--scale", "17"}, "from 1 to 16"},
        {{"--scale", "2.5"}, "from 1 to 16"},
        {{"--scale", "99999999999999999999"}, "from 1 to 16"},
        {{"--scale", "2", "--window", "640x480"}, "--window and --scale both size the window"},
        {{"--window", "640x480", "--scale", "2"}, "--window and --scale both size the window"},
        {{"--fullscreen=yes"}, "--fullscreen takes no value"},
        {{"a.advert", "b.advert"}, "unexpected argument 'b.advert'"},
        {{""}, "the advert file's name is empty"},
        // Found by fuzz/fuzz_player_options: a message quoting an argument
        // stays one line whatever bytes the argument holds.
        {{"a.advert", "b\n.advert"}, "unexpected argument 'b\\x0A.advert'"},
        {{"--\x1b[2J"}, "unknown option '--\\x1B[2J'"},
        {{"--window", "960\rx720"}, "window size '960\\x0Dx720' is not WxH"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments) line += argument + ' ';
        // A parse that returns normally falls through to ADD_FAILURE. Only arguments::Fault counts
        // as a refusal; an exception of another type leaves the loop and fails the test, with the
        // remaining rows not run.
        try {
            player::parse_player_arguments(c.arguments);
            ADD_FAILURE() << line << "was taken";
        } catch (const arguments::Fault& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.problem), std::string::npos) << line << ": " << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << line << ": " << message;
        }
    }
}

TEST(PlayerOptions, TheHelpStartsWithTheUsageAndNamesEveryOptionAndKey) {
    const std::string help = player::player_help_text();
    // With a start position of 0, rfind can match only at the very beginning, so this is a
    // starts-with check.
    EXPECT_EQ(help.rfind(player::player_usage_line, 0), 0u);
    // This list is kept by hand: an option or key added to the player is not looked for in the
    // help until its word is added here.
    for (const char* word : {"--fullscreen", "--window", "--scale", "--integer", "--help", "--version",
                             "FILE", "Esc", "Alt+Enter", "F11", "Pause", "Alt+P", "F12", "Exit status"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

}  // namespace
