// Which window the Linux program opens: its own Wayland window
// (platform/wayland) where the session offers a compositor with what that
// window needs and the window can be made, else the SDL backend's window on
// X11 (the session's X server, or Xwayland inside the compositor), where the
// game loses nothing.
#include "platform/sdl/Boxes.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/wayland/WaylandBackend.h"

#include "platform/System.h"

#include <SDL.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace {

// SDL's box reads badly with lines much longer than this.
constexpr int kSdlBoxColumns = 80;

std::unique_ptr<IBackend> OpenX11(const std::string& whyNotWayland)
{
    try {
        return std::make_unique<TSdlBackend>();
    } catch (const Exception& noX11) {
        // Neither window system: the player is told why of both.
        throw Exception(std::string(noX11.what()) + "; Wayland: " + whyNotWayland);
    }
}

// The Wayland window until it has shown; where the compositor refuses any of
// it before then (a surface's role, its buffers, an error of its shell), the
// Wayland connection is closed and the same window opens on X11 in its place,
// with what was asked of it so far.
class TLinuxWindow final : public IBackend {
public:
    explicit TLinuxWindow(std::unique_ptr<IBackend> wayland) : window_(std::move(wayland)) {}

    TScreenDensity Density(const TWindowSpec& spec) override { return window_->Density(spec); }
    void OpenWindow(const TWindowSpec& spec) override
    {
        spec_ = spec;
        Guarded([&] { window_->OpenWindow(spec); }, [&] { window_->OpenWindow(spec); });
    }
    void Rescale(const TWindowSpec& spec) override
    {
        spec_ = spec;
        Guarded([&] { window_->Rescale(spec); }, [&] { window_->OpenWindow(spec); });
    }
    void RevealWindow(const IClientFrame& client) override
    {
        // On X11 the window's factor stays the one chosen on Wayland: the
        // picture is drawn for it already (the window system's own density is
        // followed from its next change on).
        Guarded([&] { window_->RevealWindow(client); },
                [&] {
                    window_->OpenWindow(spec_);
                    window_->RevealWindow(client);
                });
        shown_ = true;
    }
    void Present(const IClientFrame& client) override { window_->Present(client); }
    void DisposeWindow() override { window_->DisposeWindow(); }
    TLoopDriver LoopDriver() const override { return window_->LoopDriver(); }
    void AttachLoop(ILoop& loop) override { window_->AttachLoop(loop); }
    void RunLoop() override { window_->RunLoop(); }
    void SetPointerTracking(bool on) override
    {
        tracking_ = on;
        window_->SetPointerTracking(on);
    }
    void SetPointerShape(TPointerShape shape) override
    {
        shape_ = shape;
        window_->SetPointerShape(shape);
    }
    void ShowMessageBox(TMessageKind kind, std::string_view title, std::string_view text) override
    {
        window_->ShowMessageBox(kind, title, text);
    }
    void Announce(std::string_view said, std::string_view state) override { window_->Announce(said, state); }

private:
    template <typename TCall, typename TOnX11>
    void Guarded(TCall call, TOnX11 onX11)
    {
        if (onX11_ || shown_) {
            call();
            return;
        }
        std::string why;
        try {
            call();
            return;
        } catch (const std::exception& refused) {
            why = refused.what();
        }
        // The Wayland window and its connection go before the X11 one opens.
        window_.reset();
        window_ = OpenX11(why);
        onX11_ = true;
        if (tracking_)
            window_->SetPointerTracking(true);
        if (shape_)
            window_->SetPointerShape(*shape_);
        onX11();
    }

    std::unique_ptr<IBackend> window_;
    bool onX11_ = false;
    bool shown_ = false;
    TWindowSpec spec_;
    bool tracking_ = false;
    std::optional<TPointerShape> shape_;
};

} // namespace

std::unique_ptr<IBackend> CreateBackend()
{
    std::string whyNotWayland;
    // Where zenity cannot show a box, SDL's shows it (on the session's Xwayland), as on X11.
    const auto box = [](TMessageKind kind, const std::string& title, const std::string& text) {
        const Uint32 icon = kind == TMessageKind::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        return SDL_ShowSimpleMessageBox(icon, title.c_str(), BrokenIntoLines(text, kSdlBoxColumns).c_str(), nullptr) == 0;
    };
    if (auto wayland = CreateWaylandBackend(box, whyNotWayland))
        return std::make_unique<TLinuxWindow>(std::move(wayland));
    return OpenX11(whyNotWayland);
}
