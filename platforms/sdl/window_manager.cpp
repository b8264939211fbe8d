/*
 * Asks the X server whether a window manager has announced itself, and assumes one on other video
 * drivers.
 */
#include "platforms/sdl/window_manager.hpp"

#include <SDL_syswm.h>

namespace sdl {

bool has_window_manager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(PHOSPHOR_X11)
    SDL_SysWMinfo info;
    // SDL reads this version before filling the struct, so it must be set first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    // A window manager that follows the desktop conventions names its own
    // window on the root window.
    Display* display = info.info.x11.display;
    // True creates no atom: None means no client ever used the name.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data);
    if (data) XFree(data);
    // A missing property also returns Success, but with type None and count 0.
    return status == Success && type == XA_WINDOW && count == 1;
#else
    (void)window;
    return true;
#endif
}

}  // namespace sdl
