// The table of the window's commands: what each does, when it acts, whether it is live, its keys and its name.
#pragma once

#include "platform/System.h"

#include <span>
#include <string_view>

class TForm1;

// A key bound to a command, with the modifiers it takes. Alt is never one of
// them: Ctrl with Alt is AltGr writing a character. Ctrl is held exactly when
// the key says; Shift is held or not as it says, or either.
struct TKey {
    enum TShift { EitherShift, NoShift, WithShift };
    int Code = 0; // a key code (Vk in platform/Backend.h); 0 ends the keys
    bool Ctrl = false;
    TShift Shift = EitherShift;
};

// The keys of a command and the fragment of the help that names them: the
// help lists each set once, in the table's order, on the line that starts with
// the set marked so.
struct TKeys {
    TKey Keys[3];
    const char* Help = nullptr;
    bool NewLine = false;
};

// Where the boat must be docked for a command's keys and name to reach it.
// The keys and names of the commands at a bank act at the bank where the boat
// is docked: such a command has one entry for each bank, with the same keys and
// name, and during a crossing neither is reached.
enum class TAt { Anywhere, Lavy, Pravy };

// What a command does. Its guard says when it acts at all (a guard that
// fails leaves everything as it was); `Changes` whether acting now would
// change the game or show something, which with the guard makes the command
// live (a zone of it shows the hand, a button of it is enabled); a change it
// makes is a move when `Move` says so, and the player can take a move back
// and make it again. What a command did is said in the words of the game
// (ScreenReader::Done), unless it has words of its own (`Said`, Windows-1250), which
// come before the state it leads to. A command that gives another command
// for the player (the hint) `Gives` it: its Act runs that one, which records,
// says and keeps its move as if the player had given it.
struct TAction {
    bool (*Guard)();
    bool (*Changes)();
    void (*Act)();
    bool Move = false;
    const char* Said = nullptr;
    bool Gives = false;
};

// One command of the window: its name, the handler and the keys that run it, what it does.
struct TCommand {
    const char* Name;                 // the name a caller runs it by ("undo", "cross", ...)
    const char* Handler;              // the handler bound to it by name in the window definition, or nullptr
    void (TForm1::*Method)(TObject*); // that handler
    TAt At;
    const TKeys* Keys;
    TAction Action;
};

// The table, in the order the help names the keys.
std::span<const TCommand> Commands();

// Runs the command: nothing when its guard fails, its move recorded first when it makes one.
void Run(const TCommand& command);
// Its guard holds and acting now would change the game or show something.
bool Live(const TCommand& command);

// The command of the handler bound by name, and the one a key press reaches
// now (none for a repeat: one press is one command); nullptr for none.
const TCommand* CommandOfHandler(std::string_view handler);
const TCommand* CommandOfKey(int key, TShiftState shift, bool repeat);
// The command of that name at that bank (or anywhere), or nullptr.
const TCommand* CommandAt(std::string_view name, TAt at);

// For a caller that knows no backend (a button bar, a "command" event):
// runs the command of that name as its key would, and tells whether it is
// live now, e.g. whether "undo" or "redo" would act. Run it as an event
// handler is run (TApplication::Guard). A name of a command at a bank reaches
// the one where the boat is docked; while it is docked at neither the name
// does nothing and is not live. A name no command has is an error
// (EInvalidOperation) that names it.
void RunCommand(std::string_view name);
bool CommandLive(std::string_view name);

// The commands a host may offer outside the window (the page's buttons), in
// their order there: each by its name, the words of its button and what the
// help for a player of touch alone says it does (Windows-1250), and whether
// it can ever be idle (told with TellCommandsLive; the help always acts).
struct TOutsideCommand {
    const char* Name;
    const char* LabelCp1250;
    const char* DoesCp1250;
    bool Told;
};
std::span<const TOutsideCommand> OutsideCommands();

// Tells the platform whether those it tells of can act now ("undo", "redo",
// "hint"), for a host that offers them outside the window; called after every
// command and every arrival, the only times that can change.
void TellCommandsLive();

// The scene's word that a crossing arrived: said for a screen reader, and the commands told.
void CrossingArrived(const char* messageCp1250);
