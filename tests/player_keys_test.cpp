// The keys the desktop player keeps for itself, and that every other key
// goes on to the intro's keyboard port.
#include <gtest/gtest.h>

#include "platforms/sdl/keys.hpp"

namespace {

using sdl::player_key;
using sdl::PlayerKey;

TEST(PlayerKeys, ThePlayerKeepsFullScreenPauseAndScreenshotKeysAndNothingElse) {
    struct Case {
        SDL_Scancode code;
        Uint16 modifiers;
        PlayerKey key;
    };
    const Case kept[] = {
        {SDL_SCANCODE_RETURN, KMOD_LALT, PlayerKey::fullscreen},
        {SDL_SCANCODE_RETURN, KMOD_RALT, PlayerKey::fullscreen},
        {SDL_SCANCODE_F11, KMOD_NONE, PlayerKey::fullscreen},
        {SDL_SCANCODE_F11, KMOD_LSHIFT, PlayerKey::fullscreen},
        {SDL_SCANCODE_PAUSE, KMOD_NONE, PlayerKey::pause},
        {SDL_SCANCODE_PAUSE, KMOD_LCTRL, PlayerKey::pause},
        {SDL_SCANCODE_P, KMOD_LALT, PlayerKey::pause},
        {SDL_SCANCODE_P, Uint16(KMOD_RALT | KMOD_NUM), PlayerKey::pause},
        {SDL_SCANCODE_F12, KMOD_NONE, PlayerKey::screenshot},
    };
    for (const Case& c : kept)
        EXPECT_EQ(player_key(c.code, c.modifiers), c.key)
            << SDL_GetScancodeName(c.code) << " with " << c.modifiers;

    // Every other key, alone or with Alt, Ctrl or Shift, reaches the PC:
    // Enter and P without Alt among them.
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        const bool always_kept =
            code == SDL_SCANCODE_F11 || code == SDL_SCANCODE_F12 || code == SDL_SCANCODE_PAUSE;
        const bool kept_with_alt = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_P;
        for (const Uint16 modifiers : {KMOD_NONE, KMOD_LALT, KMOD_LCTRL, KMOD_LSHIFT}) {
            if (always_kept || (kept_with_alt && modifiers == KMOD_LALT)) continue;
            EXPECT_EQ(player_key(SDL_Scancode(code), modifiers), PlayerKey::none)
                << SDL_GetScancodeName(SDL_Scancode(code)) << " with " << modifiers;
        }
    }
}

}  // namespace
