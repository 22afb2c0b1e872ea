// The moves of the game being played, to take back and make again.
#pragma once

#include "window/Game.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TCommand;
struct TRecordChange;

// The first `Done` of the moves lead to the picture shown; those after it
// were taken back and can be made again. A move taken back restores the
// position it was made from (one game set up there and drawn once), rather
// than replaying the moves before it, each crossing of which would need its
// thirty ticks. Held by the window's game state (GameState()).
class TMoves {
public:
    // Forgets every move: a new game has none.
    void Forget();
    // Records that the command is about to make a move from the current
    // position, dropping the moves that could have been made again.
    void Record(const TCommand& command);

    // Taking back and making again wait while the boat crosses: the move under way is not complete.
    bool CanUndo() const;
    bool CanRedo() const;
    // Sets up again the position the last move made was made from.
    void Undo();
    // Makes again the move taken back last, as its command makes it.
    void Redo();

    // The game as a record for its host to keep: where its moves started, how many
    // of them lead to the picture shown, and every move by its command's name;
    // empty for a new game with no move made, which is nothing to keep. Handed
    // over as what changed in it since it was last handed to the host (or since
    // the host handed it over, for a record restored): the words of the moves
    // that are new after those the host has; the host then has them all.
    TRecordChange RecordChange();
    // Sets up the game of a record the host kept of those changes, its moves to
    // take back and make again as they were, and its picture as the same moves
    // made it (the last move made once more from where it was made, a crossing
    // run to its end at once, with its eating). False, with nothing changed, for
    // a record that does not read (empty, of another format, or not a game the
    // rules allow). `endCp1250` is the message the picture shows where the game
    // has ended, else null.
    bool Restore(std::string_view record, const char*& endCp1250);

private:
    struct TMove {
        TGamePosition Before;
        const TCommand* Command;
    };
    // The record's first words (see RecordChange).
    std::string RecordHead() const;
    // The command names of the moves from `from` on, separated by spaces.
    std::string MoveWords(std::size_t from) const;

    std::vector<TMove> moves_;
    std::size_t done_ = 0;
    // How many of the first moves the host has in the record it keeps, as they are here.
    std::size_t hostHas_ = 0;
};
