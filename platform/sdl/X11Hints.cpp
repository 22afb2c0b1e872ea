// The Motif window-manager hints of the SDL backend's window on X11.
#include "platform/sdl/X11Hints.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xproto.h>
#include <X11/Xresource.h>

#include <cstdlib>
#include <cstring>

namespace {

// The Motif window-manager hints, as window managers read them from _MOTIF_WM_HINTS.
constexpr unsigned long kMwmHintsFunctions = 1UL << 0;
constexpr unsigned long kMwmHintsDecorations = 1UL << 1;
constexpr unsigned long kMwmFuncResize = 1UL << 1;
constexpr unsigned long kMwmFuncMove = 1UL << 2;
constexpr unsigned long kMwmFuncMinimize = 1UL << 3;
constexpr unsigned long kMwmFuncMaximize = 1UL << 4;
constexpr unsigned long kMwmFuncClose = 1UL << 5;
constexpr unsigned long kMwmDecorBorder = 1UL << 1;
constexpr unsigned long kMwmDecorResizeH = 1UL << 2;
constexpr unsigned long kMwmDecorTitle = 1UL << 3;
constexpr unsigned long kMwmDecorMenu = 1UL << 4;
constexpr unsigned long kMwmDecorMinimize = 1UL << 5;
constexpr unsigned long kMwmDecorMaximize = 1UL << 6;

} // namespace

void SetTitleBarHints(SDL_Window* window, const TWindowSpec& spec)
{
    // SDL offers no title-bar buttons of its own; on X11 the Motif hints say
    // which of them the window manager shows and which actions it allows.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    unsigned long functions = kMwmFuncMove;
    unsigned long decorations = kMwmDecorBorder | kMwmDecorTitle;
    if (spec.Sizeable) {
        functions |= kMwmFuncResize;
        decorations |= kMwmDecorResizeH;
    }
    if (spec.SystemMenu) {
        functions |= kMwmFuncClose;
        decorations |= kMwmDecorMenu;
    }
    if (spec.MinimizeBox) {
        functions |= kMwmFuncMinimize;
        decorations |= kMwmDecorMinimize;
    }
    if (spec.MaximizeBox) {
        functions |= kMwmFuncMaximize;
        decorations |= kMwmDecorMaximize;
    }
    // flags, functions, decorations, input mode, status: 32-bit items, held in longs as Xlib wants.
    const unsigned long hints[5] = {kMwmHintsFunctions | kMwmHintsDecorations, functions, decorations, 0, 0};
    Display* display = info.info.x11.display;
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, info.info.x11.window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
    XFlush(display);
}

int XftDotsPerInch()
{
    // SDL's own connection is not reachable before it has a window, and the
    // database is a property of the server's root window, read at connecting:
    // a connection of our own to the same display, for as long as the look-up takes.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    int dpi = 0;
    if (const char* resources = XResourceManagerString(display)) {
        XrmInitialize();
        if (XrmDatabase db = XrmGetStringDatabase(resources)) {
            char* type = nullptr;
            XrmValue value{};
            if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
                // A number of dots per inch, possibly with a fraction ("144.5").
                const double read = std::strtod(value.addr, nullptr);
                if (read > 0 && read < 10000)
                    dpi = int(read + 0.5);
            }
            XrmDestroyDatabase(db);
        }
    }
    XCloseDisplay(display);
    return dpi;
}

namespace {

XErrorHandler xlibHandler = nullptr;

int IgnoreMessageToGoneWindow(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && error->request_code == X_SendEvent)
        return 0;
    return xlibHandler ? xlibHandler(display, error) : 0;
}

} // namespace

void IgnoreMessagesToGoneWindows()
{
    XErrorHandler previous = XSetErrorHandler(IgnoreMessageToGoneWindow);
    if (previous != IgnoreMessageToGoneWindow)
        xlibHandler = previous;
}
