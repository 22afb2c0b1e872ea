// The ways through the game's positions: what a move leads to by the rules of the banks and the boat, and the
// first move of the shortest way to the success.
#pragma once

#include "window/Game.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// A move as the player makes it at the bank where the boat is docked, in the
// order of their keys: the wolf, the goat, the cabbage into the boat (1, 2,
// 3), the piece ashore, the crossing.
enum class TStep { Vlk, Koza, Kapusta, Unload, Cross };

// The name of the window's command that makes the step ("wolf", "goat", ...),
// and the step a command of that name makes, if it makes one.
const char* StepName(TStep step);
std::optional<TStep> StepOfName(std::string_view name);

// What a step made from a position leads to: the position after it (the
// crossing arrived and its piece ashore), whether a piece was eaten on the
// bank the ferryman left, and whether everyone stands on the left bank.
struct TStepResult {
    TGamePosition After;
    bool Eaten = false;
    bool Won = false;
};
// None when the step changes nothing there (a piece that is not on the boat's
// bank, a full boat, an empty one unloaded); a crossing always goes.
std::optional<TStepResult> MakeStep(const TGamePosition& position, TStep step);

// Whether the game's own steps lead from the start of a game to the
// position with the game still on all the way (nothing eaten, not yet won):
// the positions a game can stand at between two moves.
bool Reachable(const TGamePosition& position);

// The first step of a shortest way from the position to the success, moves
// counted alike; of equally short ways the one whose first different step
// comes first in the order of TStep (the piece of the lower key first). None
// where no way leads there.
std::optional<TStep> NextStep(const TGamePosition& position);

// The hints asked for, each searched once: the first step of the way from
// each position searched (NextStep), and the positions known to lie on a way
// to the success because a hinted step led there. Both are facts of the
// position alone, so nothing is ever forgotten; held by the window's game
// state (GameState()), a press of the hint searches once.
class THints {
public:
    // NextStep(position), searched only the first time it is asked for the position.
    std::optional<TStep> Step(const TGamePosition& position);
    // Whether a way leads from the position to the success: known without a
    // search where a hinted step led there.
    bool HasWay(const TGamePosition& position);
    // The hinted step was made from `from` (which Step answered): where it leads lies on that way.
    void Taken(const TGamePosition& from, TStep step);
    // How many searches were made so far.
    std::size_t Searches() const { return searches_; }

private:
    // What is known of each position, by its index: nothing yet, that no way
    // leads on, that a way does (its step not searched), or the step.
    enum : std::uint8_t { kUnknown, kNoWay, kOnWay, kFirstStep };
    std::array<std::uint8_t, 1 << 9> known_{};
    std::size_t searches_ = 0;
};
