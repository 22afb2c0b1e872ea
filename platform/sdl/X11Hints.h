// The window-manager hints that SDL has no call for, written to the X11 window directly.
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
