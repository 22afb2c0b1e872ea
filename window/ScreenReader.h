// The game in words for a screen reader, in Windows-1250: what a command did, and the state of the game at any moment.
#pragma once

#include <string>

class TNaklad;

namespace ScreenReader {

// What the words remember of the games, held by the window's game state
// (GameState()): the games started so far (a new game is told from the old
// one by this, not by where its scene lives), and whether the game shown is
// the one the host kept rather than a new one, and that one's end's message,
// where it had ended.
struct TMemory {
    int Games = 0;
    bool Resumed = false;
    const char* ResumedEnd = nullptr;
};

// The games started so far; a new game counts itself with NewGameStarted.
int Games();
void NewGameStarted();
// A game its host kept goes on: it counts as the window's first game, said as
// going on; one that had ended (`endCp1250`, the message its picture shows)
// is said as its end was said when it came.
void GameResumed(const char* endCp1250);

// Where the boat is, what it carries, who stands on each bank, and whether the game is over.
std::string State();

// What the game looked like before a command, to say what it did.
struct TBefore {
    TBefore();
    int Game;
    bool Crossing;
    const TNaklad* Cargo;
};

// What the command did since `before`, in words; empty when it changed nothing that is said.
std::string Done(const TBefore& before);

// Said when a crossing arrives: the end's message, or where everything is now.
void Arrived(const char* messageCp1250);

} // namespace ScreenReader
