// The program's entry, run on the given application object.
#pragma once

class TApplication;

// Initialises the application, creates the main window from its definition
// and runs the message loop. A window that cannot be built is reported in the
// error box and gives 1; otherwise 0 once the loop has ended.
int RunProgram(TApplication& application);
