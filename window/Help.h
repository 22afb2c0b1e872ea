// The help F1 shows.
#pragma once

#include <string>

// The rules, the mouse, and the keys as the table of commands names them, in
// Windows-1250; for a player of touch alone, the rules, the taps and the
// commands the host offers outside the window.
const std::string& HelpText(bool touchOnly = false);
