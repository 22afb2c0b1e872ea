// The message boxes of the SDL backend: the desktop's own dialog where it
// runs, SDL's box where it does not.
//
// The desktop's dialog is zenity (GTK's, on X11 and Wayland alike): it wraps
// its text, follows the desktop's scale and font density (on X11 GTK reads
// Xft.dpi itself), answers Enter, Space and Escape on its OK button and is
// read by the screen reader. Where zenity is missing or cannot start, SDL's
// own box shows the text broken into lines that fit the screen.
#pragma once

#include "platform/Backend.h"

#include <string>
#include <string_view>

struct SDL_Window;

// Where a box is shown: the room on the screen and the game's factor there.
struct TBoxScreen {
    int UsableWidth = 0; // the screen's usable area in screen pixels; 0: not known
    int UsableHeight = 0;
    int Factor = 1;      // the game's screen pixels per client pixel
};

// Shows a modal box with the kind's icon, the title and the text, and returns
// once it is closed. `parent` is the game's window while it is shown (the box
// stays above it, and on X11 what is uncovered of the window meanwhile is
// painted again from its last frame), or none. A box that cannot be shown at
// all writes the title and the text to standard error. A SIGTERM or SIGINT
// while the box is up ends the box at once, and comes to SDL once it returns
// (its quit event, which ends the game).
void ShowBox(TMessageKind kind, const std::string& title, const std::string& text, SDL_Window* parent,
             const TBoxScreen& screen);

// The text broken into lines of at most `columns` characters (UTF-8 code
// points), at spaces; a word longer than a line stands on a line of its own.
// Line ends already in the text stay.
std::string BrokenIntoLines(std::string_view textUtf8, int columns);

// Drops the keys and clicks that reached the game's window while a box was
// up: they were meant for the box, as on a desktop that disables a box's owner.
void DropInputSentDuringBox();
