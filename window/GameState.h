// The game's state beyond its scene, in one object that the window owns: the
// moves to take back and make again, what the words remember of the games,
// and the hints searched.
#pragma once

#include "window/History.h"
#include "window/Solver.h"
#include "window/ScreenReader.h"

struct TGameState {
    TMoves Moves;
    ScreenReader::TMemory ReaderMemory;
    THints Hints;
};

// The state of the main window's game (TForm1::State); an error while there is no window.
TGameState& GameState();
