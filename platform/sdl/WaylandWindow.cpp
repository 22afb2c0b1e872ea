// The SDL backend's window on Wayland: a renderer's streaming texture at the output's pixels.
#include "platform/sdl/WaylandWindow.h"

#include "platform/System.h"

#include <SDL.h>
#include <wayland-client-core.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

void Quiet(const char*, va_list) {}

// libwayland's own way of saying what went wrong (a protocol error).
void ToStandardError(const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
}

} // namespace

void QuietWaylandProbe(bool quiet)
{
    wl_log_set_handler_client(quiet ? Quiet : ToStandardError);
}

void PreferWayland()
{
    // SDL 2.26 tries X11 first, which on a Wayland desktop is Xwayland: a
    // window the compositor can only stretch. Its own list puts Wayland first.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland,x11");
    // The toplevel's app id, which the compositor matches with the installed
    // desktop file (zarno.desktop) for the game's icon and name. SDL 2.26
    // takes it from this variable of its own only, else from the program's file name.
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", "zarno", 1);
}

bool OnWayland()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && SDL_strcmp(driver, "wayland") == 0;
}

void FallBackToX11(const std::string& whyNotWayland)
{
    SDL_VideoQuit();
    if (SDL_VideoInit("x11") != 0)
        throw Exception("Cannot open the display: " + whyNotWayland + "; " + SDL_GetError());
    // Started afresh, the video takes text input again; the game takes none.
    SDL_StopTextInput();
}

std::unique_ptr<TWaylandWindow> TWaylandWindow::Create(const TWindowSpec& spec, std::string& why)
{
    std::unique_ptr<TWaylandWindow> made(new TWaylandWindow);
    if (!made->Make(spec, true, why))
        return nullptr;
    return made;
}

TWaylandWindow::~TWaylandWindow()
{
    Release();
}

void TWaylandWindow::Release()
{
    if (texture_)
        SDL_DestroyTexture(texture_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_)
        SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    fixed_ = false;
}

bool TWaylandWindow::Make(const TWindowSpec& spec, bool highDensity, std::string& why)
{
    Release();
    highDensity_ = highDensity;
    const int scale = std::max(spec.PixelScale, 1);
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (highDensity)
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    window_ = SDL_CreateWindow(spec.CaptionUtf8.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               spec.ClientWidth / scale, spec.ClientHeight / scale, flags);
    if (!window_) {
        why = std::string("Cannot create the Wayland window: ") + SDL_GetError();
        return false;
    }
    // No wait for the compositor's frame callback: a present goes out at once
    // and the game's own timer paces a crossing.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) {
        why = std::string("Cannot create the Wayland window's renderer: ") + SDL_GetError();
        Release();
        return false;
    }
    dotsPerInch_ = Density().DotsPerInch;
    return true;
}

TScreenDensity TWaylandWindow::Density() const
{
    TScreenDensity density;
    int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (display < 0)
        display = 0;
    // SDL's bounds of an output are in its logical units, its modes in its
    // pixels: the largest mode is the output's own, and over the bounds it is the scale.
    SDL_Rect bounds, usable;
    if (SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.w <= 0)
        return density;
    int native = bounds.w;
    for (int i = 0; i < SDL_GetNumDisplayModes(display); ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) == 0)
            native = std::max(native, mode.w);
    }
    // A shown window of SDL's high-density kind has the buffer scale the
    // compositor asks of it on its output: that is the scale (SDL's modes of
    // an output that came later may be its logical ones).
    if (window_ && fixed_ && highDensity_)
        native = bounds.w * Ratio();
    if (native % bounds.w != 0) {
        // A fractional scale (125 %, 150 %, 250 %): SDL 2.26 makes a window's
        // buffer only at a whole scale, so the window is drawn at 1 and the
        // compositor scales it, as it scales every window of a whole scale there.
        native = bounds.w;
    }
    density.DotsPerInch = int((std::int64_t(96) * native + bounds.w / 2) / bounds.w);
    if (SDL_GetDisplayUsableBounds(display, &usable) == 0) {
        density.WorkWidth = int(std::int64_t(usable.w) * native / bounds.w);
        density.WorkHeight = int(std::int64_t(usable.h) * native / bounds.w);
    }
    // The compositor's frame (a title bar, or libdecor's), once the window is shown.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (window_ && fixed_ && SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) {
        density.FrameWidth = int(std::int64_t(left + right) * native / bounds.w);
        density.FrameHeight = int(std::int64_t(top + bottom) * native / bounds.w);
    }
    return density;
}

int TWaylandWindow::Ratio() const
{
    // The buffer's scale: the window's pixels over its logical size (a whole number on Wayland).
    int lw = 0, lh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &lw, &lh);
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    return lw > 0 ? std::max(1, (pw + lw / 2) / lw) : 1;
}

void TWaylandWindow::Apply(const TWindowSpec& spec)
{
    const int scale = std::max(spec.PixelScale, 1);
    // At a factor of 1 the window's buffer is the picture and the compositor
    // scales it to the output; above it, SDL's buffer takes the output's scale.
    if ((scale == 1 && highDensity_ && Ratio() > 1) || (scale > 1 && !highDensity_)) {
        const bool shown = fixed_;
        std::string why;
        if (!Make(spec, scale > 1, why))
            throw Exception(why);
        if (shown) {
            SDL_ShowWindow(window_);
            Shown();
        }
    }
    SDL_SetWindowTitle(window_, spec.CaptionUtf8.c_str());
    const int ratio = Ratio();
    // Where the factor is below the output's scale (lowered to fit, or a
    // fractional scale rounded down), the picture fills the buffer's top-left corner.
    const int w = (spec.ClientWidth + ratio - 1) / ratio, h = (spec.ClientHeight + ratio - 1) / ratio;
    if (fixed_) {
        SDL_SetWindowMinimumSize(window_, 1, 1);
        SDL_SetWindowMaximumSize(window_, 0, 0);
    }
    SDL_SetWindowSize(window_, w, h);
    if (fixed_) {
        SDL_SetWindowMinimumSize(window_, w, h);
        SDL_SetWindowMaximumSize(window_, w, h);
    }
    if (texture_)
        SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, spec.ClientWidth,
                                 spec.ClientHeight);
    if (!texture_)
        throw Exception(std::string("Cannot create the window's picture: ") + SDL_GetError());
    clientWidth_ = spec.ClientWidth;
    clientHeight_ = spec.ClientHeight;
    dotsPerInch_ = Density().DotsPerInch;
}

void TWaylandWindow::Present(const IClientFrame& client)
{
    if (!texture_)
        return;
    const TRect area{0, 0, std::min(client.Width(), clientWidth_), std::min(client.Height(), clientHeight_)};
    // The texture holds the last frame: only the damage is composed into it
    // (SDL's lock hands out its copy of the rectangle and sends just that to the GL texture).
    bool changed = false;
    for (const TRect& damaged : client.Damage()) {
        const TRect r = damaged.Clipped(area);
        if (r.Empty())
            continue;
        const SDL_Rect rect{r.Left, r.Top, r.Width(), r.Height()};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, &rect, &pixels, &pitch) != 0)
            throw Exception(std::string("Cannot draw into the window's picture: ") + SDL_GetError());
        client.ComposeRect(r, static_cast<TColor*>(pixels), pitch / 4);
        SDL_UnlockTexture(texture_);
        changed = true;
    }
    if (!changed)
        return;
    // A buffer the compositor hands back holds nothing known: the whole
    // picture goes into it, unscaled at the origin, and the rest of the
    // buffer (a part of a pixel of the output's scale at most) is black.
    const SDL_Rect at{0, 0, clientWidth_, clientHeight_};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &at);
    SDL_RenderPresent(renderer_);
}

void TWaylandWindow::Shown()
{
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_SetWindowMinimumSize(window_, w, h);
    SDL_SetWindowMaximumSize(window_, w, h);
    fixed_ = true;
}

int TWaylandWindow::ToClientX(int x) const
{
    int lw = 0, lh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &lw, &lh);
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    return lw > 0 ? int(std::int64_t(x) * pw / lw) : x;
}

int TWaylandWindow::ToClientY(int y) const
{
    int lw = 0, lh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &lw, &lh);
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    return lh > 0 ? int(std::int64_t(y) * ph / lh) : y;
}

bool TWaylandWindow::ScaleChanged()
{
    const int now = Density().DotsPerInch;
    if (now == dotsPerInch_)
        return false;
    dotsPerInch_ = now;
    return true;
}
