// What the backend does on X11 that SDL has no call for: the window-manager hints, and an error to ignore.
//
// Kept apart from the backend so that the X11 headers' macros (Expose, None,
// Status...) never meet the rest of the program's names.
#pragma once

#include "platform/Backend.h"

struct SDL_Window;

// On X11, sets _MOTIF_WM_HINTS so that the title bar shows only the buttons
// the window settings ask for and the window manager allows only those actions. Does
// nothing on other window systems.
void SetTitleBarHints(SDL_Window* window, const TWindowSpec& spec);

// The Xft.dpi value of the X server's resource database, what desktops set
// when the user picks a scale (SDL does not read it); 0 where there is none
// or the window system is not X11.
int XftDotsPerInch();

// SDL wakes its own event wait by sending the window a message over a second
// connection to the X server. When the window is destroyed just after (the
// window closed while SDL was waiting), the server may take the message after
// the window is gone and answer it with BadWindow, which Xlib's default
// handler meets by ending the program with status 1, as late as SDL's last
// close of that connection. Installed before SDL starts (so that SDL chains to
// it and puts it back when it ends), this handler ignores that one error, a
// message to a window that no longer exists, and hands every other to Xlib's
// own handler.
void IgnoreMessagesToGoneWindows();
