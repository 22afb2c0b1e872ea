// The help F1 shows.
#pragma once

#include <string>

// The rules, the mouse, and the keys as the table of commands names them, in Windows-1250.
const std::string& HelpText();
