// The SDL backend's window on a Wayland compositor.
//
// SDL's Wayland driver has no window framebuffer without acceleration, and a
// compositor scales a window by a whole buffer scale that only the client's
// own buffer can meet. So on Wayland the window is made with
// SDL_WINDOW_ALLOW_HIGHDPI at its logical size (the client size over the
// output's scale), and its picture goes through an accelerated renderer
// (Mesa's software GL is enough) from a streaming texture of the client
// area's screen pixels, of which each present updates only the damaged
// rectangles.
#pragma once

#include "platform/Backend.h"

#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

// Asks SDL for its Wayland driver first and its X11 driver next, and gives
// the window the desktop file's app id; called before SDL starts its video.
// SDL_VIDEODRIVER, SDL's own variable, still chooses for SDL where it is set.
void PreferWayland();

// While SDL looks for a compositor, libwayland says nothing of not finding
// one (on an X11 session with no runtime folder, over ssh): X11 is tried next
// and says what it has to say. Afterwards libwayland writes to standard error again.
void QuietWaylandProbe(bool quiet);

// True while SDL runs on its Wayland driver.
bool OnWayland();

// Stops SDL's video on Wayland and starts it on X11 (the session's Xwayland
// or an X server of its own); an error naming both reasons when X11 does not start either.
void FallBackToX11(const std::string& whyNotWayland);

class TWaylandWindow {
public:
    // The window, hidden, with its renderer; nothing and the reason in
    // `why` where the compositor or the GL driver cannot make them.
    static std::unique_ptr<TWaylandWindow> Create(const TWindowSpec& spec, std::string& why);
    ~TWaylandWindow();
    TWaylandWindow(const TWaylandWindow&) = delete;
    TWaylandWindow& operator=(const TWaylandWindow&) = delete;

    SDL_Window* Window() const { return window_; }
    // The scale of the output the window is on (before it is shown: the
    // first output's), as dots per inch, and the output's usable area in its pixels.
    TScreenDensity Density() const;
    // The window takes spec's caption and client size at spec's factor: its
    // logical size the client size over the output's scale, the texture the
    // client size. A factor of 1 on a scaled output leaves the scaling to the compositor.
    void Apply(const TWindowSpec& spec);
    // Updates the damaged rectangles of the texture and presents it.
    void Present(const IClientFrame& client);
    // After the window is shown: its size fixed (minimum = maximum), so that
    // a tiling compositor floats it at that size.
    void Shown();
    // A position SDL reports (the output's logical units) in the client area's screen pixels.
    int ToClientX(int x) const;
    int ToClientY(int y) const;
    // True once when the output's scale is no longer the one the window was
    // last made for (the window went to another output, or the output's scale changed).
    bool ScaleChanged();

private:
    TWaylandWindow() = default;
    // Makes the window (with or without SDL's high-density buffer) and its renderer.
    bool Make(const TWindowSpec& spec, bool highDensity, std::string& why);
    void Release();
    // The window's pixels per logical unit: the buffer scale SDL gave it.
    int Ratio() const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool highDensity_ = true;
    bool fixed_ = false;
    int clientWidth_ = 0, clientHeight_ = 0;
    int dotsPerInch_ = 96; // the output's scale the window was last made for
};
