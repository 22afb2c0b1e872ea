// The SDL2 backend: the game's real window on Linux, on Wayland where the
// session offers it (WaylandWindow.h: SDL's Wayland driver first, X11 where
// Wayland cannot start) and on X11 elsewhere; tested on both. The title-bar
// buttons and the error to ignore after the window has gone are done with
// Xlib on X11 only (X11Hints.h), and are left out under another of SDL's
// video drivers.
//
// What it does with each call of the seam, and what it does not: the table
// in platform/Backend.h.
#pragma once

#include "platform/Backend.h"
#include "platform/Placement.h"
#include "platform/sdl/Speech.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Window;
struct SDL_Rect;
struct SDL_Cursor;
union SDL_Event;
struct TFrameExtents;
class TWaylandWindow;

class TSdlBackend : public IBackend {
public:
    // Opens the connection to the window system; an error when there is none.
    TSdlBackend();
    ~TSdlBackend() override;
    TSdlBackend(const TSdlBackend&) = delete;
    TSdlBackend& operator=(const TSdlBackend&) = delete;

    TScreenDensity Density(const TWindowSpec& spec) override;
    void OpenWindow(const TWindowSpec& spec) override;
    void RevealWindow(const IClientFrame& client) override;
    void Present(const IClientFrame& client) override;
    TLoopDriver LoopDriver() const override { return TLoopDriver::Backend; }
    void AttachLoop(ILoop& loop) override;
    // Waits in SDL for each event or deadline and steps the loop, until it ends.
    void RunLoop() override;
    // On Wayland: the window at the factor of the output's new scale; on X11,
    // before the window shows, the hidden window made anew at its new size.
    void Rescale(const TWindowSpec& spec) override;
    // Says what happened through the screen reader's speech (Speech.h); the
    // state, which the page shows as the picture's description, has no
    // place to stand here.
    void Announce(std::string_view saidUtf8, std::string_view stateUtf8) override;
    void CommandsLive(const std::vector<TCommandLive>&) override {}
    void KeepRecord(const TRecordChange&) override {}
    std::string KeptRecord() override { return {}; }
    void KeepPicture(const std::vector<TShownPicture>&) override {}
    void SetPointerTracking(bool on) override;
    void SetPointerShape(TPointerShape shape) override;
    void ShowMessageBox(TMessageKind kind, std::string_view titleUtf8, std::string_view textUtf8) override;
    bool TouchOnly() override { return false; }
    void DisposeWindow() override;

private:
    // Microseconds of a monotonic clock: the time of every step.
    std::int64_t NowUs() const;
    // The next event, or TEventKind::None once the deadline (on the NowUs()
    // clock) has come; with no deadline it waits for an event only.
    TEvent WaitEvent(std::optional<std::int64_t> deadlineUs);
    // The event of ours that an SDL event stands for, if any.
    std::optional<TEvent> Translate(const SDL_Event& event);
    // Composes the damage of `client` into the window's framebuffer and sends it to the screen.
    void Blit(const IClientFrame& client);
    // Where the frame's top-left corner goes so that the window, with this
    // frame, is centred on the desktop.
    TScreenPoint CentredFrame(const TFrameExtents& frame) const;
    // Places the window by the frame the window manager will draw, before it is mapped.
    void CentreBeforeMap();
    // Moves the mapped window once if its frame is not where it belongs.
    void CentreAfterMap();
    // The icon resource's picture at the factor, at once; the sizes painted
    // for the icon beside it once the first frame is shown.
    void SetIcon();
    void SetIconSizes();
    // On SDL's Wayland driver, whether the Wayland window (made now if it is
    // not yet) serves; where it cannot be made, SDL's video is on X11 from now on.
    bool WaylandWindowFor(const TWindowSpec& spec);
    // A pointer's position as SDL tells it, in the client area's screen pixels.
    void ToClientPixels(TEvent& event) const;


    ILoop* loop_ = nullptr;
    std::unique_ptr<TWaylandWindow> wayland_; // the window on Wayland; null on X11
    SDL_Window* window_ = nullptr;
    SDL_Cursor* cursors_[2] = {nullptr, nullptr}; // the arrow and the hand, made when first shown
    std::uint64_t clockStart_ = 0;
    TWindowSpec spec_;
    TPixels icon_; // the icon's picture until the painted sizes join it
    std::vector<SDL_Rect> sent_; // the rectangles of the present being sent, kept for the next one
    bool shown_ = false;
    // The keys held down when a message box closed: the window never saw them
    // pressed, so their presses until they are released are the keyboard's repeats.
    std::vector<int> heldThroughBox_;
    TSpeech speech_;
};
