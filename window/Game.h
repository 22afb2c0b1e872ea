// The game being played: its banks, whether it is on, where it stands between two moves, and setting one up.
#pragma once

#include <optional>

class TZarnoBreh;
class TZarnoLodka;

TZarnoBreh* Lavy();
TZarnoBreh* Pravy();

// A game is on: a scene exists (its creation may have failed) and is not over.
bool Playing();

// Where the game stands between two moves: the pieces on each bank, the bank
// where the boat is docked and the piece in it. Between moves the game is on
// and the boat lies at its bank's point (only a crossing that failed half-way
// leaves it docked nowhere). The default is the start of a game.
struct TGamePosition {
    enum TPiece { None, Vlk, Koza, Kapusta };
    struct TBank {
        bool Vlk, Koza, Kapusta;
    };
    TBank Pravy{true, true, true};
    TBank Lavy{false, false, false};
    bool AtPravy = true;
    TPiece Cargo = None;
};

// The current game's position, or none while the boat is docked at neither bank.
std::optional<TGamePosition> CurrentPosition();
// The position of two banks and a boat docked at the right one or at the left.
TGamePosition PositionOf(const TZarnoBreh& pravy, const TZarnoBreh& lavy, bool atPravy, const TZarnoLodka& lodka);
bool operator==(const TGamePosition::TBank& a, const TGamePosition::TBank& b);
bool operator==(const TGamePosition& a, const TGamePosition& b);

// Sets up a game at the position, as a new game is set up at the start: the
// wolf, the goat and the cabbage, the right bank, the boat, the left bank and
// the scene, each piece where the position has it and each picture where the
// layout puts it, then the boat docked at its bank, which draws the whole
// picture once. The previous game goes first.
void StartGame(const TGamePosition& position);
