// The table of the window's commands, and running them by handler, by key and by name.
#include "window/Commands.h"

#include "model/ZarnoBreh.h"
#include "model/ZarnoLodka.h"
#include "platform/app/Application.h"
#include "platform/raster/Text.h"
#include "scene/Zarno.h"
#include "window/Game.h"
#include "window/GameState.h"
#include "window/Help.h"
#include "window/History.h"
#include "window/ScreenReader.h"
#include "window/Solver.h"
#include "window/Unit1.h"

#include <optional>
#include <string>

namespace {

bool Always()
{
    return true;
}

// Loading acts at a bank where the boat is docked, and changes something when
// the piece stands there and the boat is empty.
template <TZarnoBreh* (*Bank)(), TNaklad* (TZarnoBreh::*Piece)() const, void (TZarnoBreh::*Load)()>
constexpr TAction LoadAction()
{
    return {[] { return Playing() && Bank()->GetLodka() != nullptr; },
            [] { return (Bank()->*Piece)() && !checked_cast<TZarnoLodka>(Bank()->GetLodka())->GetNaklad(); },
            [] {
                (Bank()->*Load)();
                CurrentScene->Redraw();
            },
            true};
}

// Unloading acts (and repaints) whenever the game is on, and changes something
// when the boat is docked at the bank with a piece in it.
template <TZarnoBreh* (*Bank)()>
constexpr TAction UnloadAction()
{
    return {Playing,
            [] {
                TLodka* lodka = Bank()->GetLodka();
                return lodka && checked_cast<TZarnoLodka>(lodka)->GetNaklad();
            },
            [] {
                Bank()->Unload();
                CurrentScene->Redraw();
            },
            true};
}

// A crossing starts while none runs, and always changes the game.
template <TZarnoBreh* (*From)(), TZarnoBreh* (*To)()>
constexpr TAction CrossAction()
{
    return {[] { return Playing() && !CurrentScene->IsCrossing(); }, Always,
            [] { CurrentScene->StartCrossing(From(), To()); }, true};
}

// The window's first game is the one its host kept, when it kept one that
// reads (a page reloaded in its tab); every other game is a new one.
void NewGame()
{
    TMoves& moves = GameState().Moves;
    const char* end = nullptr;
    if (!CurrentScene && moves.Restore(Application->KeptRecord(), end)) {
        ScreenReader::GameResumed(end);
        return;
    }
    moves.Forget();
    StartGame(TGamePosition{});
    ScreenReader::NewGameStarted();
}

// The hint makes the first move of a shortest way to the success from where
// the game stands, while the game is on, no crossing runs and no box is up;
// the position it is asked for then.
std::optional<TGamePosition> HintPosition()
{
    if (!Playing() || CurrentScene->IsCrossing() || Application->ShowingMessageBox())
        return std::nullopt;
    return CurrentPosition();
}

// Whether the hint acts: a way leads on from the position (known without a
// search where the hint's last step led there).
bool CanHint()
{
    const std::optional<TGamePosition> position = HintPosition();
    return position && GameState().Hints.HasWay(*position);
}

// Gives the hinted command as the player's, the position it leads to noted
// first as one on the way, so that whether the hint is live there after it
// needs no search.
void GiveHintedCommand()
{
    const std::optional<TGamePosition> position = HintPosition();
    THints& hints = GameState().Hints;
    const std::optional<TStep> step = position ? hints.Step(*position) : std::nullopt;
    if (!step)
        return;
    const TCommand* command = CommandAt(StepName(*step), position->AtPravy ? TAt::Pravy : TAt::Lavy);
    if (!command)
        return;
    hints.Taken(*position, *step);
    Run(*command);
}

bool CanUndo()
{
    return GameState().Moves.CanUndo();
}

bool CanRedo()
{
    return GameState().Moves.CanRedo();
}

void Undo()
{
    GameState().Moves.Undo();
}

void Redo()
{
    GameState().Moves.Redo();
}

void ShowHelp()
{
    Application->ShowMessageBox(TMessageKind::Information, HelpText(Application->TouchOnly()));
}

constexpr TAction kNewGame{Always, Always, NewGame};
constexpr TAction kHelp{Always, Always, ShowHelp};
constexpr TAction kUndo{CanUndo, Always, Undo, false, Cp1250<"Ťah späť. ">};
constexpr TAction kRedo{CanRedo, Always, Redo, false, Cp1250<"Ťah znova. ">};
constexpr TAction kHint{CanHint, Always, GiveHintedCommand, false, nullptr, true};

// The keys, each with the words of the help that name them.
constexpr TKeys kVlkKeys{{{'1'}, {Vk::Numpad0 + 1}}, "1 vlk"};
constexpr TKeys kKozaKeys{{{'2'}, {Vk::Numpad0 + 2}}, "2 koza"};
constexpr TKeys kKapustaKeys{{{'3'}, {Vk::Numpad0 + 3}}, "3 kapusta"};
constexpr TKeys kUnloadKeys{{{'0'}, {Vk::Numpad0}, {Vk::Back}}, Cp1250<"0 vyložiť">};
constexpr TKeys kCrossKeys{{{Vk::Space}, {Vk::Return}}, Cp1250<"medzerník alebo Enter preplaviť">};
constexpr TKeys kNewGameKeys{{{Vk::F2}, {'N'}}, Cp1250<"F2 alebo N nová hra">};
constexpr TKeys kHelpKeys{{{Vk::F1}}, Cp1250<"F1 táto pomoc">};
constexpr TKeys kUndoKeys{{{'Z', true, TKey::NoShift}, {'U'}}, Cp1250<"Ctrl+Z alebo U vráti posledný ťah">, true};
constexpr TKeys kRedoKeys{{{'Y', true}, {'Z', true, TKey::WithShift}, {'R'}}, "Ctrl+Y alebo R ho zopakuje"};
constexpr TKeys kHintKeys{{{'H'}}, Cp1250<"H urobí za teba ďalší ťah najkratšej cesty">, true};

// A handler bound by name: its name and the method, written once.
#define ZARNO_HANDLER(method) #method, &TForm1::method

// Every command: the loading, the unloading and the crossing at each bank (the
// clicks on its pieces, its place in the boat and its ferryman), a new game
// (the restart button, and the window's first showing), the help, taking a
// move back and making it again, and the hint.
constexpr TCommand kCommands[] = {
    {"wolf", ZARNO_HANDLER(Button4Click), TAt::Lavy, &kVlkKeys,
     LoadAction<Lavy, &TZarnoBreh::GetVlk, &TZarnoBreh::LoadVlk>()},
    {"wolf", ZARNO_HANDLER(Button7Click), TAt::Pravy, &kVlkKeys,
     LoadAction<Pravy, &TZarnoBreh::GetVlk, &TZarnoBreh::LoadVlk>()},
    {"goat", ZARNO_HANDLER(Button6Click), TAt::Lavy, &kKozaKeys,
     LoadAction<Lavy, &TZarnoBreh::GetKoza, &TZarnoBreh::LoadKoza>()},
    {"goat", ZARNO_HANDLER(Button9Click), TAt::Pravy, &kKozaKeys,
     LoadAction<Pravy, &TZarnoBreh::GetKoza, &TZarnoBreh::LoadKoza>()},
    {"cabbage", ZARNO_HANDLER(Button5Click), TAt::Lavy, &kKapustaKeys,
     LoadAction<Lavy, &TZarnoBreh::GetKapusta, &TZarnoBreh::LoadKapusta>()},
    {"cabbage", ZARNO_HANDLER(Button8Click), TAt::Pravy, &kKapustaKeys,
     LoadAction<Pravy, &TZarnoBreh::GetKapusta, &TZarnoBreh::LoadKapusta>()},
    {"unload", ZARNO_HANDLER(Button10Click), TAt::Lavy, &kUnloadKeys, UnloadAction<Lavy>()},
    {"unload", ZARNO_HANDLER(Button11Click), TAt::Pravy, &kUnloadKeys, UnloadAction<Pravy>()},
    {"cross", ZARNO_HANDLER(Button3Click), TAt::Lavy, &kCrossKeys, CrossAction<Lavy, Pravy>()},
    {"cross", ZARNO_HANDLER(Button2Click), TAt::Pravy, &kCrossKeys, CrossAction<Pravy, Lavy>()},
    {"new", ZARNO_HANDLER(Button1Click), TAt::Anywhere, &kNewGameKeys, kNewGame},
    {"help", nullptr, nullptr, TAt::Anywhere, &kHelpKeys, kHelp},
    {"undo", nullptr, nullptr, TAt::Anywhere, &kUndoKeys, kUndo},
    {"redo", nullptr, nullptr, TAt::Anywhere, &kRedoKeys, kRedo},
    {"hint", nullptr, nullptr, TAt::Anywhere, &kHintKeys, kHint},
};

#undef ZARNO_HANDLER

bool Matches(const TKey& key, int code, TShiftState shift)
{
    if (code != key.Code || (shift & ssAlt) || ((shift & ssCtrl) != 0) != key.Ctrl)
        return false;
    return key.Shift == TKey::EitherShift || ((shift & ssShift) != 0) == (key.Shift == TKey::WithShift);
}

// The bank where the boat is docked; during a crossing, or before the first game, neither.
std::optional<TAt> Docked()
{
    if (!CurrentScene)
        return std::nullopt;
    if (Pravy()->GetLodka())
        return TAt::Pravy;
    if (Lavy()->GetLodka())
        return TAt::Lavy;
    return std::nullopt;
}

// A command at a bank is reached while the boat is docked there.
bool Reached(const TCommand& command)
{
    return command.At == TAt::Anywhere || command.At == Docked();
}

// The command of that name the player reaches now, or nullptr; a name no
// command has is an error.
const TCommand* CommandOfName(std::string_view name)
{
    bool known = false;
    for (const TCommand& command : kCommands) {
        if (name != command.Name)
            continue;
        if (Reached(command))
            return &command;
        known = true;
    }
    if (!known)
        throw EInvalidOperation("The window has no command \"" + std::string(name) + "\"");
    return nullptr;
}

} // namespace

std::span<const TCommand> Commands()
{
    return kCommands;
}

void Run(const TCommand& command)
{
    const TAction& action = command.Action;
    if (!action.Guard())
        return;
    if (action.Gives) {
        action.Act();
        return;
    }
    const ScreenReader::TBefore before;
    if (action.Move && action.Changes())
        GameState().Moves.Record(command);
    action.Act();
    // Every command the player gives ends here, by a click, a key or a name:
    // what it did is said now (a crossing has only started; its arrival is
    // said by the scene). A move taken back or made again is said with the
    // state it leads to.
    const std::string done = action.Said ? std::string() : ScreenReader::Done(before);
    if (action.Said || !done.empty()) {
        const std::string state = ScreenReader::State();
        Application->Announce(action.Said ? action.Said + state : done, state);
    }
    TellCommandsLive();
    // The host keeps the game as it stands after every command.
    Application->KeepRecord(GameState().Moves.RecordChange());
}

namespace {

constexpr TOutsideCommand kOutside[] = {
    {"help", Cp1250<"Pravidlá">, Cp1250<"ukážu túto pomoc">, false},
    {"undo", Cp1250<"Späť">, Cp1250<"vráti posledný ťah">, true},
    {"redo", Cp1250<"Opakovať">, "ho zopakuje", true},
    {"hint", "Rada", Cp1250<"urobí za teba ďalší ťah najkratšej cesty">, true},
};

} // namespace

std::span<const TOutsideCommand> OutsideCommands()
{
    return kOutside;
}

void TellCommandsLive()
{
    std::vector<TCommandLive> live;
    for (const TOutsideCommand& command : kOutside)
        if (command.Told)
            live.push_back({command.Name, CommandLive(command.Name)});
    Application->SetCommandsLive(std::move(live));
}

void CrossingArrived(const char* messageCp1250)
{
    ScreenReader::Arrived(messageCp1250);
    TellCommandsLive();
}

bool Live(const TCommand& command)
{
    return command.Action.Guard() && command.Action.Changes();
}

const TCommand* CommandOfHandler(std::string_view handler)
{
    for (const TCommand& command : kCommands)
        if (command.Handler && handler == command.Handler)
            return &command;
    return nullptr;
}

const TCommand* CommandOfKey(int key, TShiftState shift, bool repeat)
{
    if (repeat)
        return nullptr;
    for (const TCommand& command : kCommands)
        for (const TKey& k : command.Keys->Keys)
            if (k.Code && Matches(k, key, shift) && Reached(command))
                return &command;
    return nullptr;
}

const TCommand* CommandAt(std::string_view name, TAt at)
{
    for (const TCommand& command : kCommands)
        if (name == command.Name && (command.At == at || command.At == TAt::Anywhere))
            return &command;
    return nullptr;
}

void RunCommand(std::string_view name)
{
    if (const TCommand* command = CommandOfName(name))
        Run(*command);
}

bool CommandLive(std::string_view name)
{
    const TCommand* command = CommandOfName(name);
    return command && Live(*command);
}
