// Where the game's pictures stand in the window, in its pixels at a density of 1.
#pragma once

// A bank: its point, where the boat docked at it is drawn, and from there the
// offset of its pieces (the wolf at it, the goat 80 to the right, the cabbage
// 40 to the right and 20 down).
struct TBankLayout {
    int X, Y;
    int PiecesX, PiecesY;
};

constexpr TBankLayout kPravyLayout{360, 225, -10, -100};
constexpr TBankLayout kLavyLayout{140, 195, -30, 100};

// The boat's point before it first docks, which is never drawn: a game
// starts with the boat docked at a bank.
constexpr int kLodkaX = 90;
constexpr int kLodkaY = 90;
