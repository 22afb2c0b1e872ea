// The seam between the platform layer and a window system: only what differs between platforms.
//
// A backend opens the one window, drives the message loop, reports the mouse
// and the keys (with the modifier keys held), sets the pointer's shape, shows
// the message boxes, and presents the client area: it asks the platform
// layer's picture of it (IClientPicture) for its rows, straight into the
// window system's own framebuffer. Timers and the error report
// (Application.cpp), click rules, hit-testing and composing the picture
// (Forms.cpp) are written once above this seam, so every backend behaves alike.
//
// The loop is one step (ILoop::Step): handle one event, or none when only
// time has passed, fire the timer that is due, present if the picture
// changed. Whoever owns the host's loop calls it: a desktop backend from a
// blocking wait for the next event or deadline, a test directly, a browser
// from its event and timeout callbacks.
//
// Exactly one backend is compiled into a program; the build picks it by its
// folder, one of the list ZARNO_BACKENDS (platform/sdl, platform/headless,
// platform/web, platform/win32), and each folder holds all of its backend:
// its code, its build, install and package rules, its tests' and its tools'
// hooks. The program's resources are the other seam, FindResourceData
// (Resources.h): the embedded resource set of platform/embedded on every
// build but Windows, whose backend finds them in the exe
// (platform/win32/Win32Resources.cpp); the page's module leaves out the
// pictures for dense screens, which platform/web/WebResources.cpp takes
// from the page.
#pragma once

#include "platform/Pixels.h"
#include "platform/System.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TWindowSpec {
    std::string CaptionUtf8;
    int ClientWidth = 0;          // in screen pixels: the form's client size times PixelScale
    int ClientHeight = 0;
    int PixelScale = 1;           // screen pixels per client pixel of the form
    bool Sizeable = false;        // false: single fixed border
    bool SystemMenu = true;       // icon, system menu and close box
    bool MinimizeBox = false;
    bool MaximizeBox = false;
    bool CenterOnDesktop = false; // left/top = max(0, (desktop - window) / 2), once, when first shown
    bool AlphaBlend = false;      // a layered window ...
    std::uint8_t AlphaBlendValue = 255; // ... at this opacity
    std::string IconResource;     // name of an icon resource ("MAINICON"), or empty
};

enum class TEventKind {
    None,      // no input: only time has passed (a deadline came)
    MouseDown,
    MouseUp,
    MouseMove, // the pointer moved over the client area (only while pointer tracking is on)
    KeyDown,   // a key was pressed, or is repeating while held
    Expose,    // the window must be presented again
    Close,     // the user closed the window, or the process was asked to end
    DensityChanged, // the window's screen density changed (moved to another monitor): see IBackend::Density
};

enum class TMouseButton { Left, Right, Middle };

// Key codes are the Windows virtual-key values, whatever the backend: a digit
// or a letter is its character ('0'..'9', 'A'..'Z'), the others are these.
// The keys of the number row and of the keypad are told apart by where they
// lie, not by what the keyboard layout writes on them.
namespace Vk {
constexpr int Back = 0x08;
constexpr int Return = 0x0D; // either Enter key
constexpr int Space = 0x20;
constexpr int Numpad0 = 0x60; // Numpad0 + n is keypad digit n
constexpr int F1 = 0x70; // F1 + n - 1 is function key Fn, up to F24
constexpr int F2 = 0x71;
} // namespace Vk

struct TEvent {
    TEventKind Kind = TEventKind::None;
    int X = 0; // client coordinates in screen pixels
    int Y = 0;
    TMouseButton Button = TMouseButton::Left;
    bool DoubleClick = false; // this press is the second press of a double click
    int Reach = 0;            // a finger's or pen's press or release: the screen pixels around it that it may miss a zone by
    int Key = 0;              // KeyDown: the key's code (Vk)
    bool Repeat = false;      // KeyDown: an automatic repeat of a key held down
    TShiftState Shift = 0;    // KeyDown: the modifier keys held with it (ssShift, ssCtrl, ssAlt)
};

// The density of the screen the window is (or will be) on, as the window
// system tells it, and the room there for the window.
struct TScreenDensity {
    int DotsPerInch = 96; // 96: one screen pixel per client pixel
    int WorkWidth = 0;    // the work area that the framed window must fit in; 0: not known
    int WorkHeight = 0;
    int FrameWidth = 0;   // what the window's frame adds to its client area at this density
    int FrameHeight = 0;
};

// The whole number of screen pixels per client pixel for a window whose
// client area is clientWidth x clientHeight at one: the whole number nearest
// to DotsPerInch / 96, a half rounding down, never below 1, and never so large
// that the framed window leaves a known work area.
int DensityFactor(const TScreenDensity& density, int clientWidth, int clientHeight);

// The message boxes: an icon and an OK button.
enum class TMessageKind { Error, Information };

// The pointer's shape over the client area.
enum class TPointerShape { Arrow, Hand };

// The window's client area as the platform layer composes it. A backend asks
// for it row by row, so that the only whole copy of the picture is the one
// the window system needs anyway.
class IClientPicture {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Writes row y (0 <= y < Height()) of the client area: Width() pixels.
    virtual void ComposeRow(int y, TColor* out) const = 0;

    // The whole client area, for a backend or a test that keeps its own copy.
    void ComposeInto(TPixels& out) const
    {
        if (out.Width() != Width() || out.Height() != Height())
            out = TPixels(Width(), Height());
        for (int y = 0; y < Height(); ++y)
            ComposeRow(y, out.Row(y));
    }

protected:
    ~IClientPicture() = default;
};

// The platform layer's side of the loop, as a backend drives it.
class ILoop {
public:
    // Handles `event` (TEventKind::None when only time has passed), fires the
    // timer that is due by now, and presents the client area if it changed.
    virtual void Step(const TEvent& event) = 0;
    // The earliest timer deadline on the backend's NowUs() clock; none while no timer runs.
    virtual std::optional<std::int64_t> NextDeadlineUs() const = 0;
    // True once the window was closed: the loop has nothing more to do.
    virtual bool Ended() const = 0;

protected:
    ~ILoop() = default;
};

class IBackend {
public:
    virtual ~IBackend() = default;

    // The density of the screen a window of `spec` (at PixelScale 1) opens on,
    // or, once open, of the screen it is on; the frame as it would be for it.
    virtual TScreenDensity Density(const TWindowSpec& spec) { (void)spec; return {}; }
    // Creates the window hidden, its client area spec.ClientWidth x
    // spec.ClientHeight screen pixels; nothing is shown yet.
    virtual void OpenWindow(const TWindowSpec& spec) = 0;
    // After a DensityChanged event: the client area becomes spec's size (its
    // frame the one for the new density), the window staying where the window
    // system put it.
    virtual void Rescale(const TWindowSpec& spec) { (void)spec; }
    // Presents `client` (ClientWidth x ClientHeight), positions the window
    // (centred if asked) and makes it visible.
    virtual void RevealWindow(const IClientPicture& client) = 0;
    // Presents `client` unscaled at the client area's origin.
    virtual void Present(const IClientPicture& client) = 0;
    // Microseconds of a monotonic clock.
    virtual std::int64_t NowUs() = 0;
    // Runs the loop: calls loop.Step for each input event and whenever
    // loop.NextDeadlineUs() has come (never before it, never polling), until
    // loop.Ended(). A backend that owns a blocking wait returns then; one
    // whose host calls in later (a test, a browser's callbacks) keeps `loop`
    // and returns at once.
    virtual void RunLoop(ILoop& loop) = 0;
    // What just happened in the game, in words (`saidUtf8`, empty when
    // nothing is to be said), and the whole state it is in now (`stateUtf8`),
    // for a screen reader. A backend that has no way to pass them on ignores them.
    virtual void Announce(std::string_view saidUtf8, std::string_view stateUtf8)
    {
        (void)saidUtf8;
        (void)stateUtf8;
    }
    // Keeps mouse events coming to the window while a button is held.
    virtual void SetMouseCapture(bool on) = 0;
    // Whether pointer motion is reported (TEventKind::MouseMove); off until
    // asked. A backend reports only where the pointer has come to, not every
    // point on its way, and nothing while it stands still.
    virtual void SetPointerTracking(bool on) = 0;
    // The pointer's shape while it is over the client area, from now on.
    virtual void SetPointerShape(TPointerShape shape) = 0;
    // A modal message box with the kind's icon and an OK button. Texts in UTF-8.
    virtual void ShowMessageBox(TMessageKind kind, std::string_view titleUtf8, std::string_view textUtf8) = 0;
    // Destroys the window for good.
    virtual void DisposeWindow() = 0;
};

// Defined by the backend compiled into the program.
std::unique_ptr<IBackend> CreateBackend();
