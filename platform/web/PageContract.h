// What the page and the module agree on beyond the calls themselves, written
// once here; the build writes it for the page's scripts, index.html and the
// stylesheet (tools/contract/Contract.cpp), with the game's own key codes,
// modifier keys, commands offered outside the window, client size and the
// names of the pictures painted for dense screens.
#pragma once

namespace PageContract {

// The kinds of input the page hands over (zarno_input).
enum class TInput { Press = 1, Release = 2, Expose = 3, Close = 4, Move = 5, Density = 6 };

// The tab's storage: the game's record, and the pictures of its last frame at rest.
constexpr const char* kKeptGame = "zarno-game";
constexpr const char* kKeptPicture = "zarno-picture";

} // namespace PageContract
