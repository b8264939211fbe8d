// The keys the player keeps for itself. Every other key, and every release
// of a key not kept, reaches the intro's keyboard port as the PC's scan
// codes; a key the player keeps never does, its release included.
#pragma once

#include <SDL_keyboard.h>

namespace sdl {

enum class PlayerKey { none, fullscreen, pause, screenshot };

constexpr PlayerKey player_key(SDL_Scancode code, Uint16 modifiers) {
    const bool alt = (modifiers & KMOD_ALT) != 0;
    switch (code) {
        case SDL_SCANCODE_F11: return PlayerKey::fullscreen;
        case SDL_SCANCODE_RETURN: return alt ? PlayerKey::fullscreen : PlayerKey::none;
        case SDL_SCANCODE_PAUSE: return PlayerKey::pause;
        case SDL_SCANCODE_P: return alt ? PlayerKey::pause : PlayerKey::none;
        case SDL_SCANCODE_F12: return PlayerKey::screenshot;
        default: return PlayerKey::none;
    }
}

}  // namespace sdl
