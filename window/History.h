// The moves of the game being played, to take back and make again.
#pragma once

struct TCommand;

// Forgets every move: a new game has none.
void ForgetMoves();
// Records that the command is about to make a move from the current
// position, dropping the moves that could have been made again.
void RecordMove(const TCommand& command);

// Taking back and making again wait while the boat crosses: the move under way is not complete.
bool CanUndo();
bool CanRedo();
// Sets up again the position the last move made was made from.
void Undo();
// Makes again the move taken back last, as its command makes it.
void Redo();
