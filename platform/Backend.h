// The seam between the platform layer and a window system: only what differs between platforms.
//
// A backend opens the one window, presents the client-area raster that the
// platform layer composes, waits for the next input event or a deadline, and
// shows the error box. Timers, click rules, hit-testing, composing and the
// error report are written once above this seam (Forms.cpp), so every backend
// behaves alike. Exactly one backend is compiled into a program; the build
// picks it by folder (platform/headless, platform/sdl, platform/win32).
#pragma once

#include "platform/Pixels.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct TWindowSpec {
    std::string CaptionUtf8;
    int ClientWidth = 0;
    int ClientHeight = 0;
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
    Idle,      // nothing more to do until the caller adds work (headless backend only)
    Timeout,   // the deadline passed without an event
    MouseDown,
    MouseUp,
    Expose,    // the window must be presented again
    Close,     // the user closed the window, or the process was asked to end
};

enum class TMouseButton { Left, Right, Middle };

struct TEvent {
    TEventKind Kind = TEventKind::Idle;
    int X = 0; // client coordinates
    int Y = 0;
    TMouseButton Button = TMouseButton::Left;
    bool DoubleClick = false; // this press is the second press of a double click
};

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

class IBackend {
public:
    virtual ~IBackend() = default;

    // Creates the window hidden; nothing is shown yet.
    virtual void CreateWindow(const TWindowSpec& spec) = 0;
    // Presents `client` (ClientWidth x ClientHeight), positions the window
    // (centred if asked) and makes it visible.
    virtual void ShowWindow(const IClientPicture& client) = 0;
    // Presents `client` unscaled at the client area's origin.
    virtual void Present(const IClientPicture& client) = 0;
    // Milliseconds of a monotonic clock.
    virtual std::int64_t NowMs() = 0;
    // Waits for the next event or until NowMs() >= deadline; with no deadline
    // it waits for an event only. Never polls.
    virtual TEvent WaitEvent(std::optional<std::int64_t> deadlineMs) = 0;
    // Keeps mouse events coming to the window while a button is held.
    virtual void SetCapture(bool on) = 0;
    // The modal error box: error icon, OK button. Texts in UTF-8.
    virtual void ShowError(std::string_view titleUtf8, std::string_view textUtf8) = 0;
    virtual void DestroyWindow() = 0;
};

// Defined by the backend compiled into the program.
std::unique_ptr<IBackend> CreateBackend();
