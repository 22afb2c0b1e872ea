// What the backend does on X11 that SDL has no call for: the window-manager hints, the icon in every size, the
// frame, an error to ignore, and the window painted again while a message box holds the program.
//
// Kept apart from the backend so that the X11 headers' macros (Expose, None,
// Status...) never meet the rest of the program's names.
#pragma once

#include "platform/Backend.h"
#include "platform/atspi/ScreenReader.h"
#include "platform/raster/Pixels.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

struct SDL_Window;
struct SDL_SysWMmsg;

// On X11, sets _MOTIF_WM_HINTS so that the title bar shows only the buttons
// the window settings ask for and the window manager allows only those actions. Does
// nothing on other window systems.
void SetTitleBarHints(SDL_Window* window, const TWindowSpec& spec);

// Adds an image of 0xAARRGGBB pixels to the items of _NET_WM_ICON: its
// width, its height and its pixels, 32-bit items held in longs as Xlib wants.
void AddIconItems(std::vector<unsigned long>& items, const TPixels& image);
// On X11, sets _NET_WM_ICON to the images whose items are `items`, the
// window manager picking the size it shows. Returns false on other window systems.
bool SetIconImages(SDL_Window* window, const std::vector<unsigned long>& items);

// The Xft.dpi value of the X server's resource database, what desktops set
// when the user picks a scale (SDL does not read it), with its fraction; 0
// where there is none, where it is not a number, or where the window system
// is not X11.
double XftDotsPerInch();

// The frame a window manager puts around the window: its width on each side.
struct TFrameExtents {
    int Left = 0;
    int Right = 0;
    int Top = 0;
    int Bottom = 0;
};

// Where the window's frame stands: its extents and its top-left corner on the screen.
struct TFramePlacement {
    TFrameExtents Extents;
    int X = 0;
    int Y = 0;
};

// On X11, asks the window manager for the frame it will put around the window,
// which is not mapped yet (_NET_REQUEST_FRAME_EXTENTS), and waits up to
// `timeoutMs` for the answer (_NET_FRAME_EXTENTS). Nothing on other window
// systems, without a window manager that offers the request, or without an
// answer in time.
std::optional<TFrameExtents> RequestFrameExtents(SDL_Window* window, int timeoutMs);

// On X11, where the mapped window's frame stands now: the extents the window
// manager reports (none without one) around the client area's position.
// Nothing on other window systems.
std::optional<TFramePlacement> FramePlacement(SDL_Window* window);

// On X11, moves the window so that its frame's top-left corner lies at (x, y).
// The window's own position is given: a window manager takes it as where the
// frame's corner goes (the default north-west gravity), before the map and
// after it. Returns false on other window systems.
bool MoveFrameTo(SDL_Window* window, int x, int y);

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

// On X11, the keys (Vk codes) held down on the keyboard now, as the window's X
// server knows them: those held while a message box had the keyboard, whose
// presses the window never saw. Nothing on other window systems.
std::vector<int> VirtualKeysHeldDown(SDL_Window* window);

// While the program's own thread waits for a message box, what the window
// system uncovers of the window (a box moved over it, the window moved under
// a box) is painted again from the window's framebuffer, which holds its last
// frame, as a window under a system's modal box is. It is done over a
// connection of its own, which another thread serves while the box is up;
// the program's thread, and SDL's connection with it, only waits meanwhile.
class TX11Repainter {
public:
    // Made on the program's thread, which holds `window`: none where the
    // window is not on X11, has no framebuffer of 32-bit pixels, or the X
    // server takes no second connection.
    static std::unique_ptr<TX11Repainter> For(SDL_Window* window);
    ~TX11Repainter();
    TX11Repainter(const TX11Repainter&) = delete;
    TX11Repainter& operator=(const TX11Repainter&) = delete;
    // The connection's descriptor, readable when the server has sent something.
    int Descriptor() const;
    // Paints every part of the window uncovered since the last call.
    void Serve();

private:
    struct TState;
    explicit TX11Repainter(std::unique_ptr<TState> state);
    std::unique_ptr<TState> state_;
};

// On X11, the key pressed or released that SDL's window-system event
// (SDL_SYSWMEVENT, which SDL queues before the key event it makes of it)
// stands for, as the screen reader is offered it; nothing for another event
// or on other window systems.
std::optional<TKeyOffer> X11KeyOffer(const SDL_SysWMmsg& message);
