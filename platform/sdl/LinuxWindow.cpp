// Which window the Linux program opens: its own Wayland window
// (platform/wayland) where the session offers a compositor with what that
// window needs, else the SDL backend's window on X11 (the session's X server,
// or Xwayland inside the compositor), where the game loses nothing.
#include "platform/sdl/Boxes.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/wayland/WaylandBackend.h"

#include "platform/System.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace {

// SDL's box reads badly with lines much longer than this.
constexpr int kSdlBoxColumns = 80;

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
        return wayland;
    try {
        return std::make_unique<TSdlBackend>();
    } catch (const Exception& noX11) {
        // Neither window system: the player is told why of both.
        throw Exception(std::string(noX11.what()) + "; Wayland: " + whyNotWayland);
    }
}
