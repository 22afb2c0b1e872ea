// Which window the Linux program opens: its own Wayland window
// (platform/wayland) where the session offers a compositor with what that
// window needs, else the SDL backend's window on X11 (the session's X server,
// or Xwayland inside the compositor), where the game loses nothing.
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/Speech.h"
#include "platform/wayland/WaylandBackend.h"

#include "platform/System.h"

#include <memory>
#include <string>

std::unique_ptr<IBackend> CreateBackend()
{
    // The screen reader's speech, which the Wayland window passes on as the X11 one does (Speech.h).
    auto speech = std::make_shared<TSpeech>();
    std::string whyNotWayland;
    if (auto wayland = CreateWaylandBackend([speech](std::string_view said) { speech->Say(said); }, whyNotWayland))
        return wayland;
    try {
        return std::make_unique<TSdlBackend>();
    } catch (const Exception& noX11) {
        // Neither window system: the player is told why of both.
        throw Exception(std::string(noX11.what()) + "; Wayland: " + whyNotWayland);
    }
}
