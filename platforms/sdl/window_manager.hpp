// What the desktop around the window is like, where SDL does not say.
#pragma once

#include <SDL_video.h>

namespace sdl {

// Whether a window manager looks after the window: always, but on an X
// server without one (a bare Xvfb, a kiosk), where nobody answers a request
// for full screen.
bool has_window_manager(SDL_Window* window);

}  // namespace sdl
