// The seam between the platform layer and a window system: only what differs between platforms.
//
// It runs one way: a backend pushes events with their data and steps the
// loop with the time of its clock; the platform answers with the calls of
// IBackend, which carry everything they need. What each call promises is
// written beside its declaration; how the seam sits in the house is in
// docs/ARCHITECTURE.md ("The seam"). Exactly one backend is compiled into a
// program: its folder platform/<name>, one of the list ZARNO_BACKENDS.
// What a host around the window may offer besides (commands outside the
// window, a record kept across runs) is its optional part IHost, which the
// platform asks for once (IBackend::Host) and a backend whose host has none
// does not offer.
//
// What each backend does, one row a part of the seam, one line a backend in
// the order sdl, win32, web, headless ("no:" what it does not, and what
// happens instead).
//
// The loop (LoopDriver, RunLoop, the clock of each step)
//   sdl       its own: on X11 waits in SDL for the next event or deadline, never polling; on Wayland
//             (platform/wayland) waits on the display's connection and a pipe for SIGTERM and SIGINT
//             (prepare_read, ppoll, read_events, dispatch_pending; libdecor's dispatch where it draws the
//             frame) until the next event or deadline; a monotonic clock
//   win32     its own: waits for the next message or deadline, the last stretch slept to a fraction of
//             a millisecond, the system timer at 1 ms only while a timer runs; the performance counter;
//             steps from a thread-pool timer while the system runs a loop of its own (a window moved
//             by its title bar, the system menu, a held title-bar button)
//   web       the page's: its input events and one timeout at the next deadline step it; nothing runs
//             in between
//   headless  the test's: each injected event or advance of its virtual clock steps it
// The window (OpenWindow, RevealWindow, DisposeWindow with the spec)
//   sdl       UTF-8 caption, fixed client size; title-bar buttons by the Motif hints on X11; centred once
//             when first shown by the frame the window manager reports on X11; opacity below 255; the
//             icon from its ICO resource at the factor, its painted sizes after the first frame; SDL's
//             video drivers that show nothing refused as a failed start; on Wayland the game's own
//             window where the compositor has what it needs, X11 where not (platform/sdl/LinuxWindow.cpp):
//             app id zarno, minimum = maximum size, the compositor places it and draws its frame
//             (xdg-decoration), or libdecor where it draws none; no icon, opacity or position there;
//             no: more than one window
//   win32     caption, client size through AdjustWindowRectEx, fixed or sizeable border, title-bar
//             buttons, centred once when first shown, a layered window for opacity, the icon from the
//             module's resources; no: more than one window
//   web       the caption as the page's title, the canvas revealed with its first picture; no: frame,
//             border icons, opacity or position (the page centres the picture itself)
//   headless  the spec kept as given, for the test to read
// Present (the frame's damage)
//   sdl       composed into SDL's software framebuffer (no renderer, no OpenGL), only the damage sent;
//             on Wayland into the one of two shared-memory buffers the compositor is not showing
//             (brought up to date with what changed since), sent with a damage rectangle each once the
//             compositor has shown the last (its frame callback); no GL
//   win32     composed into the window's raster, shown unscaled at the client origin on WM_PAINT
//   web       putImageData of the damaged rectangles alone, in bands
//   headless  composed into the kept client raster; each present's damage recorded; a present that
//             fails, when the test asks for one
// The mouse (presses, releases, the capture)
//   sdl       left, right and middle with the double-click flag; captured from a left press to its
//             release; on Wayland the surface's logical position times the buffer's pixels per
//             logical unit (the compositor keeps the pointer's events from a press to its release)
//   win32     all three buttons, the second press of a double click flagged (CS_DBLCLKS); captured likewise
//   web       mouse, touch and pen in client coordinates with the double-click flag, and a finger's or
//             pen's reach; captured by the page
//   headless  injected presses, releases, clicks and double clicks at client coordinates
// The keys (KeyDown)
//   sdl       presses with the repeat flag and the modifier keys; on Wayland through xkbcommon from the
//             compositor's keymap, no repeats (a held key counts once); no: key releases, text input
//   win32     WM_KEYDOWN: virtual-key codes, the repeat bit, the modifier keys; no: releases, text input
//   web       while the page has the focus: Windows key codes, repeats and modifier keys marked
//   headless  injected presses with the repeat flag and the modifier keys
// The pointer (SetPointerTracking, SetPointerShape)
//   sdl       motion while tracking is on (only the latest queued); SDL's arrow and hand cursors; on
//             Wayland the cursor theme's through wayland-cursor at the output's scale
//   win32     motion while tracking is on; the arrow and the hand on WM_SETCURSOR
//   web       the mouse's and the pen's motion while asked for; the canvas's cursor
//   headless  motion delivered while tracking is on; the shape recorded
// Message boxes (ShowMessageBox)
//   sdl       zenity's, else SDL's, with the error or information icon, else standard error (Boxes.h);
//             the input sent to the window while a box is up dropped; on X11 what the window system
//             uncovers meanwhile painted again from the last frame; on Wayland zenity's, else SDL's
//             on the session's Xwayland, else standard error, the window answering the compositor
//             while the box is up; SIGTERM or SIGINT end the game and its box at once
//   win32     MessageBoxW with the error or information icon and OK, owned by the main window once
//             that is visible, which Windows disables while the box is up, so that no click or key
//             meant for the box reaches the game (one still held when it closes comes as a repeat)
//   web       a modal dialog of the page
//   headless  recorded, answered at once; or held up while the test acts behind it, as a window
//             system's own loop lets it
// A player of touch alone (IHost::TouchOnly)
//   sdl       no: no host's part (a desktop has a mouse and keys)
//   win32     no: likewise
//   web       where the device has no pointer but a finger and nothing that hovers
//   headless  what the test sets
// The density at the start (Density)
//   sdl       X11's Xft.dpi with its fraction, the display's usable area and, once the window is open,
//             the frame the window manager will draw (the factor it lowers applied with Rescale before
//             the window shows); on Wayland the scale of the outputs the window is on (their pixels
//             over their xdg-output logical size, or the compositor's preferred fractional scale) and,
//             at a whole scale, the output's pixels as the room
//   win32     the monitor's DPI, its work area and the frame at that DPI
//   web       96 dpi times the factor the page chose for the size the picture is shown at; no limit of room
//   headless  what the test sets
// A density change (DensityChanged, then Rescale)
//   sdl       on Wayland a move to an output of another scale, or its output's change of scale; no:
//             on X11 (one density per server:
//             Rescale only on the hidden window, when its frame lowers the factor)
//   win32     WM_DPICHANGED: the window goes where Windows suggests and takes the new size; the icons
//             are reloaded at the new density's sizes
//   web       a new factor, once its pictures are in: the canvas's backing store follows it
//   headless  what the test changes; a resize that fails, when the test asks for one
// A screen reader (Announce)
//   sdl       on the accessibility bus (platform/atspi/ScreenReader.h): the picture's description is
//             the state, and what was said goes out as a notification, while the status says it is on
//   win32     through UI Automation where the system has it (Win32Automation.cpp): the window's
//             element describes the state, and what was said goes out as a notification
//   web       what happened, in a polite live region; the state, as the canvas's description
//   headless  recorded
// The host's part (IHost, what Host returns): commands outside the window (CommandsLive)
//   sdl       no: none offered (on X11 and on Wayland), so the platform tells nobody
//   win32     no: none offered
//   web       offered: the buttons of the page's bar, enabled or disabled
//   headless  offered: recorded
// The host's part (IHost): a record kept by the host (KeepRecord, KeptRecord, KeepPicture)
//   sdl       no: none offered; the program keeps nothing between runs and starts on a new game
//   win32     no: likewise
//   web       offered: the game's record in the tab's session storage: it outlives a reload, a
//             discarded or frozen tab; a new tab has none; with it the pictures of its last frame at
//             rest, which the page lays out before the module runs again
//   headless  offered: kept in memory as a page's tab keeps it, for the test to start a window on; the
//             pictures of the last frame at rest recorded
// The close box (Close) and exposure (Expose)
//   sdl       the close box, SIGTERM and SIGINT; exposure
//   win32     WM_CLOSE and WM_DESTROY; WM_PAINT
//   web       no close box (the page lives on); the canvas's context restored
//   headless  what the test injects
// A step inside a step (a window system's own loop during a handler)
//   all       refused by the loop (ILoop::Step); win32 serves the system's loops only while ILoop::Stepping
//             is false

#pragma once

#include "platform/raster/Pixels.h"
#include "platform/System.h"

#include <cstddef>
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
    DensityChanged, // the window's screen density changed (moved to another monitor): TEvent::Density tells it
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

// The density of the screen the window is (or will be) on, as the window
// system tells it, and the room there for the window.
struct TScreenDensity {
    double DotsPerInch = 96; // as the window system gives it, fraction and all; 96: one screen pixel per client pixel
    int WorkWidth = 0;    // the work area that the framed window must fit in; 0: not known
    int WorkHeight = 0;
    int FrameWidth = 0;   // what the window's frame adds to its client area at this density
    int FrameHeight = 0;
    // The resources painted for this density that are still on their way (a
    // page's files fetched for its factor): what is drawn in their place is
    // not kept, so that each is used once it has come with a later density.
    std::vector<std::string> Pending = {};
};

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
    TScreenDensity Density = {}; // DensityChanged: the screen's density now, and the window's frame there
};


// The whole number of screen pixels per client pixel for a window whose
// client area is clientWidth x clientHeight at one: the whole number nearest
// to DotsPerInch / 96, a half rounding down, never below 1, and never so large
// that the framed window leaves a known work area.
int DensityFactor(const TScreenDensity& density, int clientWidth, int clientHeight);

// The message boxes: an icon and an OK button.
enum class TMessageKind { Error, Information };

// A command of the game by its name, and whether it can act now.
struct TCommandLive {
    std::string Name;
    bool Live = false;
    bool operator==(const TCommandLive&) const = default;
};

// A named picture the window shows, as a host can lay it out again itself:
// its resource's name, its top-left corner in client pixels at a factor of
// 1, and whether it is drawn keyed (without its transparent colour). Or,
// with no name, a line of text over the pictures, which a host cannot lay
// out itself: the client pixels it may change, Width x Height from (X, Y),
// which the host keeps as the window showed them.
struct TShownPicture {
    std::string Name;
    int X = 0;
    int Y = 0;
    bool Transparent = false;
    int Width = 0;
    int Height = 0;
    bool operator==(const TShownPicture&) const = default;
};

// A change to the record a host keeps (IHost::KeepRecord): the record is
// its head (its first words), then its moves, a word each, all separated by
// single spaces; after the change the moves are the first `Kept` of those
// handed over before and then the words of `Added` (maybe none). An empty
// head: nothing to keep. A command changes a few words at the end, which the
// host keeps at a cost that does not grow with the record.
struct TRecordChange {
    std::string Head;
    std::size_t Kept = 0;
    std::string Added;
    bool operator==(const TRecordChange&) const = default;
};

// The pointer's shape over the client area.
enum class TPointerShape { Arrow, Hand };

// A frame of the window's client area as the platform layer composes it,
// with what changed since the frame before. A backend composes only the
// damaged rectangles, straight into the buffer it sends to the screen, and
// sends only them: a crossing's frame costs the boat's strip, not the whole
// picture, and the only whole copy of the picture is the one the window
// system needs anyway.
class IClientFrame {
public:
    // The client area's size in screen pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The rectangles, in screen pixels inside the client area and not
    // overlapping, outside which every pixel is as in the frame handed over
    // before: the whole client area for the first frame and after a whole
    // repaint (an Expose, a density change); none when nothing changed.
    virtual const std::vector<TRect>& Damage() const = 0;
    // Writes the client area's pixels inside `rect` (inside the client area)
    // to `out`: row rect.Top + r starts at out + r * stride and receives
    // column rect.Left first.
    virtual void ComposeRect(const TRect& rect, TColor* out, std::ptrdiff_t stride) const = 0;

protected:
    ~IClientFrame() = default;
};

// The platform layer's side of the loop, as a backend drives it.
class ILoop {
public:
    // Handles `event` (TEventKind::None when only time has passed) at `nowUs`
    // on the backend's clock, fires the timer that is due by then, and
    // presents the client area if it changed. A step asked for while one
    // runs (from a window system's own loop inside it) is refused and does
    // nothing: a backend need not guard against that itself.
    virtual void Step(const TEvent& event, std::int64_t nowUs) = 0;
    // True while a step runs: a backend that serves a window system's own
    // loop steps from there only when this is false.
    virtual bool Stepping() const = 0;
    // The earliest timer deadline on the backend's clock; none while no timer
    // runs. A deadline already past asks for a step at once.
    virtual std::optional<std::int64_t> NextDeadlineUs() const = 0;
    // True once the window was closed: the loop has nothing more to do.
    virtual bool Ended() const = 0;

protected:
    ~ILoop() = default;
};

// Who waits for the next event or deadline.
enum class TLoopDriver {
    Backend, // the backend's own blocking wait (a desktop's message loop): RunLoop
    Host,    // the host calls in later (a browser's callbacks, a test)
};

// What a host around the window (a browser's page, a test) offers beyond a
// window system: a backend offers it by IBackend::Host, the others not at all.
class IHost {
public:
    // Commands the host offers outside the window (the page's buttons:
    // "undo", "redo"): which of them can act now, each time that changes.
    virtual void CommandsLive(const std::vector<TCommandLive>& commands) = 0;
    // A record the host keeps for the window's place (the page's tab, across
    // its reloads): `change` is what changed in the game's record after each
    // command, applied to the one kept before (the one KeptRecord answered,
    // at first); KeptRecord is the whole record kept there, asked once,
    // before the first frame (empty when nothing was).
    virtual void KeepRecord(const TRecordChange& change) = 0;
    virtual std::string KeptRecord() = 0;
    // The picture of each frame just presented at rest (no timer running) as
    // the named pictures it is made of and the lines of text over them,
    // bottom first (empty where it shows anything else): the host may keep
    // it with the record kept last, to show before the window runs again.
    virtual void KeepPicture(const std::vector<TShownPicture>& pictures) = 0;
    // Whether the player has a finger alone, no mouse and no keys (a phone's
    // screen): the help then speaks of taps and of the commands the host
    // offers outside the window.
    virtual bool TouchOnly() = 0;

protected:
    ~IHost() = default;
};

class IBackend {
public:
    virtual ~IBackend() = default;

    // The window.
    //
    // The density of the screen a window of `spec` (at PixelScale 1) opens
    // on, and its frame there; asked before OpenWindow, and once more when the
    // window is open and still hidden, since a window system may know the
    // frame only then: a factor that changes by then is applied with Rescale
    // before RevealWindow. A backend that cannot tell says 96 dots per inch
    // and no limit of room.
    virtual TScreenDensity Density(const TWindowSpec& spec) = 0;
    // Creates the window hidden, its client area spec.ClientWidth x
    // spec.ClientHeight screen pixels; nothing is shown yet.
    virtual void OpenWindow(const TWindowSpec& spec) = 0;
    // Presents `client` (ClientWidth x ClientHeight, all of it damaged),
    // positions the window (centred if asked) and makes it visible.
    virtual void RevealWindow(const IClientFrame& client) = 0;
    // Presents the damage of `client` unscaled at the client area's origin;
    // the rest of the client area keeps showing what it showed.
    virtual void Present(const IClientFrame& client) = 0;
    // Destroys the window for good.
    virtual void DisposeWindow() = 0;

    // The loop. AttachLoop keeps `loop` and steps it once at once (which
    // tells the platform the time); from then on the backend turns each input
    // event and each deadline that has come into one loop.Step with the time
    // of its clock, never polling, until loop.Ended(). A press of the left
    // button keeps the mouse's events coming to the window until its release
    // (the backend captures the mouse itself).
    virtual TLoopDriver LoopDriver() const = 0;
    virtual void AttachLoop(ILoop& loop) = 0;
    // TLoopDriver::Backend: waits and steps until loop.Ended(), then returns.
    // Not called for a backend whose host drives the loop.
    virtual void RunLoop() = 0;

    // The pointer and the message boxes.
    //
    // Whether pointer motion is reported (TEventKind::MouseMove); off until
    // asked. A backend reports only where the pointer has come to, not every
    // point on its way, and nothing while it stands still.
    virtual void SetPointerTracking(bool on) = 0;
    // The pointer's shape while it is over the client area, from now on.
    virtual void SetPointerShape(TPointerShape shape) = 0;
    // A modal message box with the kind's icon and an OK button. Texts in UTF-8.
    virtual void ShowMessageBox(TMessageKind kind, std::string_view titleUtf8, std::string_view textUtf8) = 0;

    // What not every window system has: each backend says in its body what
    // it does with these, and the table at the top of this header says it for all.
    //
    // A density change (DensityChanged): the client area becomes spec's size
    // (its frame the one for the new density), the window staying where the
    // window system put it. Called after a DensityChanged event, and on the
    // hidden window when its frame, told only once it was open, leaves no
    // room for the factor it was opened at.
    virtual void Rescale(const TWindowSpec& spec) = 0;
    // A screen reader: what just happened in the game, in words (`saidUtf8`,
    // empty when nothing is to be said), and the whole state it is in now
    // (`stateUtf8`). A backend that has no way to pass them on drops them.
    virtual void Announce(std::string_view saidUtf8, std::string_view stateUtf8) = 0;

    // The host's part, or nullptr where the window's host offers none (a
    // desktop): asked once, right after the backend is made; what it returns
    // lives as long as the backend.
    virtual IHost* Host() { return nullptr; }
};

// Defined by the backend compiled into the program.
std::unique_ptr<IBackend> CreateBackend();
