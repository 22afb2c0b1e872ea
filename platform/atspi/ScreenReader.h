// The game's window as the desktop's screen reader sees it on Linux, on X11
// and on Wayland alike: an application on the accessibility bus (AT-SPI,
// which is D-Bus, not the window system), which Orca reads.
//
// The application "Zarno" holds one frame, "ZARNO", whose active state
// follows the window's focus, and in it one focusable picture, named in the
// game's words, whose description is always the whole state of the game.
// What each move says goes out as a notification of its own, shown in the
// frame, which the screen reader speaks in its own voice and order. Key
// presses go to the screen reader first (the device event controller of
// AT-SPI, as toolkits do), and a key it takes is not the game's.
//
// As toolkits do, the application is there only while the session's
// accessibility status (org.a11y.Status of org.a11y.Bus on the session bus)
// says accessibility is on, and it follows that status through the game.
// No session bus, no accessibility bus, or the status off: nothing is
// started and the game plays as ever (libsystemd, loaded by name on the
// bus's thread, is all that is loaded to ask). The bus is served on a thread of its own; every
// call across it has a time limit, and the end of the game waits for it a
// moment at most.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A key pressed or released in the window, as the window system tells it.
struct TKeyOffer {
    bool Pressed = true;
    std::uint32_t Keysym = 0;    // the X keysym the layout makes of it
    std::uint32_t Keycode = 0;   // the X key code (on Wayland: the evdev code plus 8)
    std::uint32_t Modifiers = 0; // the X modifier mask held with it (Shift 1, Control 4, Mod1 8, ...)
    std::uint32_t TimeMs = 0;    // the window system's time of it
    std::string Text;            // the character it writes, else the keysym's name ("KP_Enter")
    bool IsText = false;         // whether Text is the character it writes
};

class TScreenReader {
public:
    // Starts looking for the accessibility bus on a thread of its own: no wait.
    TScreenReader();
    // Leaves the bus; a bus that does not answer is not waited for.
    ~TScreenReader();
    TScreenReader(const TScreenReader&) = delete;
    TScreenReader& operator=(const TScreenReader&) = delete;

    // What just happened, in words (`saidUtf8`, empty when nothing is to be
    // said), and the whole state the game is in now (`stateUtf8`).
    void Announce(std::string_view saidUtf8, std::string_view stateUtf8);
    // Whether the window has the keyboard's focus.
    void SetFocused(bool focused);
    // Where the window's client area lies on the screen, in pixels.
    void SetBounds(int x, int y, int width, int height);
    // Whether the screen reader takes the key (then it is not the game's):
    // asked while a screen reader listens, and waited for a moment at most;
    // after a press it left unanswered, none is waited for until it answers
    // one again. A release is passed on and never waited for.
    bool TakesKey(const TKeyOffer& key);

    struct TShared;

private:
    std::shared_ptr<TShared> shared_;
};
