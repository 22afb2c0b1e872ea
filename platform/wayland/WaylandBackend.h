// The game's own window on a Wayland compositor: libwayland-client with two
// shared-memory buffers at the window's pixel size, no GL.
//
// Each present composes only the damaged rectangles into the buffer the
// compositor is not showing (first bringing it up to date with what changed
// since it was last shown), and sends it with a damage rectangle each, once
// the compositor has shown the one before (its frame callback), so it never
// sends faster than the compositor shows. At a whole output scale the buffer
// has that scale and the window is exact, pixel for pixel the pictures
// painted for its factor; at a fractional scale the picture is drawn at its
// whole factor and the compositor scales it to fill the window's logical
// size (wp_viewporter's destination). The title bar and close box are the
// compositor's where it offers them (xdg-decoration), libdecor's where it
// does not. Keys come through xkbcommon from the compositor's keymap,
// the pointer in the window's pixels, the cursors from the cursor theme at
// the output's scale, the message boxes from zenity, during which the window
// goes on answering the compositor. The loop waits on the display's
// connection (and a pipe for SIGTERM and SIGINT) until the next event or deadline.
// The screen reader reads it on the accessibility bus (platform/atspi), as it
// reads the X11 window: the words and state of each move, the keyboard's
// focus, and each key, offered to it first (the evdev code plus 8, X's key
// code, with xkbcommon's keysym and modifiers); a key it takes is not the game's.
//
// What it does with each call of the seam: the sdl rows of the table in
// platform/Backend.h (it is the Linux program's window on Wayland).
#pragma once

#include "platform/Backend.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The window's backend where the session offers a Wayland compositor with
// what the window needs (a compositor, shared memory, xdg-shell, a seat);
// nothing, and the reason in `why`, where it does not, so that the program
// opens on X11 instead. `box` shows a message box where zenity cannot (true once it was shown).
using TFallbackBox = std::function<bool(TMessageKind kind, const std::string& title, const std::string& text)>;
std::unique_ptr<IBackend> CreateWaylandBackend(TFallbackBox box, std::string& why);
