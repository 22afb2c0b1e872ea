// The moves of the game being played: each with the position it was made from, taken back and made again.
#include "window/History.h"

#include "scene/Zarno.h"
#include "window/Commands.h"
#include "window/Game.h"
#include "window/Unit1.h"

#include <cstddef>
#include <vector>

namespace {

// The first `Done` of the moves lead to the picture shown; those after it
// were taken back and can be made again. A move taken back restores the
// position it was made from (one game set up there and drawn once), rather
// than replaying the moves before it, each crossing of which would need its
// thirty ticks.
struct TMove {
    TGamePosition Before;
    const TCommand* Command;
};
std::vector<TMove> Moves;
std::size_t Done = 0;

} // namespace

void ForgetMoves()
{
    Moves.clear();
    Done = 0;
}

void RecordMove(const TCommand& command)
{
    const std::optional<TGamePosition> before = CurrentPosition();
    Moves.resize(Done);
    if (before) {
        Moves.push_back({*before, &command});
        ++Done;
    } else {
        // From where a failed crossing left the boat no position can be set
        // up again: the moves before it are lost with it.
        ForgetMoves();
    }
}

bool CanUndo()
{
    return CurrentScene && !CurrentScene->IsCrossing() && Done > 0;
}

bool CanRedo()
{
    return Playing() && !CurrentScene->IsCrossing() && Done < Moves.size() && Moves[Done].Command->Action.Guard();
}

void Undo()
{
    --Done;
    StartGame(Moves[Done].Before);
}

// A crossing crosses again, with its eating rule on its second tick.
void Redo()
{
    const TCommand& command = *Moves[Done].Command;
    ++Done;
    command.Action.Act();
}
