// The main window's handlers: a new game, loading, unloading, crossing and the keys.
#include "window/Unit1.h"

#include "model/Naklad.h"
#include "model/ZarnoBreh.h"
#include "model/ZarnoLodka.h"
#include "scene/Zarno.h"

#include <optional>
#include <string>
#include <utility>

TForm1* Form1 = nullptr;
TZarno* CurrentScene = nullptr;

namespace {

template <class T>
T* Component(TForm& form, const char* name)
{
    TComponent* c = form.FindComponent(name);
    if (!c)
        throw EReadError(std::string("Window definition TFORM1: the component ") + name + " is missing");
    return checked_cast<T>(c);
}

TZarnoBreh* Lavy()
{
    return checked_cast<TZarnoBreh>(CurrentScene->GetLavyBreh());
}

TZarnoBreh* Pravy()
{
    return checked_cast<TZarnoBreh>(CurrentScene->GetPravyBreh());
}

// A game is on: a scene exists (its creation may have failed) and is not over.
bool Playing()
{
    return CurrentScene && !CurrentScene->IsGameOver();
}

} // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner)
{
    LoadDefinition("TFORM1");
    Image1 = Component<TImage>(*this, "Image1");
    LavyVlkImg = Component<TImage>(*this, "LavyVlkImg");
    LavyKozaImg = Component<TImage>(*this, "LavyKozaImg");
    LavyKapImg = Component<TImage>(*this, "LavyKapImg");
    PravyKozaImg = Component<TImage>(*this, "PravyKozaImg");
    PravyVlkImg = Component<TImage>(*this, "PravyVlkImg");
    PravyKapImg = Component<TImage>(*this, "PravyKapImg");
    PravyChodImg = Component<TImage>(*this, "PravyChodImg");
    LavyChodImg = Component<TImage>(*this, "LavyChodImg");
    LavyVonImg = Component<TImage>(*this, "LavyVonImg");
    Image2 = Component<TImage>(*this, "Image2");
    ZnovuImage = Component<TImage>(*this, "ZnovuImage");
    Timer1 = Component<TTimer>(*this, "Timer1");
}

TForm1::~TForm1()
{
    delete CurrentScene;
    CurrentScene = nullptr;
    if (Form1 == this)
        Form1 = nullptr;
}

namespace {

// Each command, in one place: when it acts at all (its guard), whether acting
// now would change the game (a zone of it is live and shows the hand), what it
// does, and whether a change it makes is a move, which the player can take
// back and make again.
struct TCommand {
    bool (*Guard)();
    bool (*Changes)();
    void (*Act)();
    bool Move = false;
};

bool Always()
{
    return true;
}

// Loading acts at a bank where the boat is docked, and changes something when
// the piece stands there and the boat is empty.
template <TZarnoBreh* (*Bank)(), TNaklad* (TZarnoBreh::*Piece)() const, void (TZarnoBreh::*Load)()>
constexpr TCommand LoadCommand()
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
constexpr TCommand UnloadCommand()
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
constexpr TCommand CrossCommand()
{
    return {[] { return Playing() && !CurrentScene->IsCrossing(); }, Always,
            [] { CurrentScene->StartCrossing(From(), To()); }, true};
}

// The game in words for a screen reader, in Windows-1250: what a command did,
// and the state of the game at any moment.
namespace Words {

// The games started so far: a new game is told from the old one by this, not by where its scene lives.
int Games = 0;

const char* Piece(const TNaklad* piece, bool capital)
{
    if (dynamic_cast<const TVlk*>(piece))
        return capital ? "Vlk" : "vlk";
    if (dynamic_cast<const TKoza*>(piece))
        return capital ? "Koza" : "koza";
    return capital ? "Kapusta" : "kapusta";
}

std::string Bank(TZarnoBreh* bank)
{
    std::string list;
    for (const TNaklad* piece : {bank->GetVlk(), bank->GetKoza(), bank->GetKapusta()})
        if (piece)
            list += (list.empty() ? "" : ", ") + std::string(Piece(piece, false));
    return list.empty() ? "nikto" : list;
}

const TNaklad* Cargo()
{
    return checked_cast<TZarnoLodka>(CurrentScene->GetLodka())->GetNaklad();
}

// "Lo\xEFka je pri \xBEavom brehu. Na \xBEavom brehu: koza. Na pravom brehu: vlk, kapusta."
std::string State()
{
    if (!CurrentScene)
        return {};
    std::string text;
    if (Lavy()->GetLodka())
        text = "Lo\xEFka je pri \xBE" "avom brehu.";
    else if (Pravy()->GetLodka())
        text = "Lo\xEFka je pri pravom brehu.";
    else if (CurrentScene->GetLodka()->GetToBreh() == Lavy())
        text = "Lo\xEFka sa plav\xED na \xBE" "av\xFD breh.";
    else
        text = "Lo\xEFka sa plav\xED na prav\xFD breh.";
    if (const TNaklad* cargo = Cargo())
        text += std::string(" V lo\xEFke: ") + Piece(cargo, false) + ".";
    text += " Na \xBE" "avom brehu: " + Bank(Lavy()) + ". Na pravom brehu: " + Bank(Pravy()) + ".";
    if (CurrentScene->IsGameOver())
        text += " Hra sa skon\xE8ila.";
    return text;
}

// What the game looked like before a command, to say what it did.
struct TBefore {
    int Game = Games;
    bool Crossing = CurrentScene && CurrentScene->IsCrossing();
    const TNaklad* Cargo = CurrentScene ? Words::Cargo() : nullptr;
};

std::string Done(const TBefore& before)
{
    if (!CurrentScene)
        return {};
    if (Games != before.Game)
        return "Nov\xE1 hra. " + State();
    if (!before.Crossing && CurrentScene->IsCrossing())
        return CurrentScene->GetLodka()->GetToBreh() == Lavy() ? "Lo\xEFka sa plav\xED na \xBE" "av\xFD breh."
                                                                : "Lo\xEFka sa plav\xED na prav\xFD breh.";
    const TNaklad* cargo = Cargo();
    if (cargo && cargo != before.Cargo)
        return std::string(Piece(cargo, true)) + " je v lo\xEFke.";
    if (!cargo && before.Cargo)
        return std::string(Piece(before.Cargo, true)) +
               (Lavy()->GetLodka() ? " je na \xBE" "avom brehu." : " je na pravom brehu.");
    return {};
}

// Said when a crossing arrives: the end's message, or where everything is now.
void Arrived(const char* messageCp1250)
{
    Application->Announce(messageCp1250 ? std::string(messageCp1250) : State(), State());
}

} // namespace Words

// Where the game stands between two moves: the pieces on each bank, the bank
// where the boat is docked and the piece in it. Between moves the game is on
// and the boat lies at its bank's point (only a crossing that failed half-way
// leaves it docked nowhere).
struct TPosition {
    enum TPiece { None, Vlk, Koza, Kapusta };
    struct TBank {
        bool Vlk, Koza, Kapusta;
    };
    TBank Pravy{true, true, true};
    TBank Lavy{false, false, false};
    bool AtPravy = true;
    TPiece Cargo = None;
};

TPosition::TBank BankPosition(const TZarnoBreh& bank)
{
    return {bank.GetVlk() != nullptr, bank.GetKoza() != nullptr, bank.GetKapusta() != nullptr};
}

TPosition::TPiece PieceKind(const TNaklad* piece)
{
    if (!piece)
        return TPosition::None;
    if (dynamic_cast<const TVlk*>(piece))
        return TPosition::Vlk;
    return dynamic_cast<const TKoza*>(piece) ? TPosition::Koza : TPosition::Kapusta;
}

// The current game's position, or none while the boat is docked at neither bank.
std::optional<TPosition> CurrentPosition()
{
    if (!Pravy()->GetLodka() && !Lavy()->GetLodka())
        return std::nullopt;
    return TPosition{BankPosition(*Pravy()), BankPosition(*Lavy()), Pravy()->GetLodka() != nullptr,
                     PieceKind(checked_cast<TZarnoLodka>(CurrentScene->GetLodka())->GetNaklad())};
}

// Sets up a game at the position, as a new game is set up at the start: the
// wolf, the goat and the cabbage, the right bank, the boat, the left bank and
// the scene, each piece where the position has it, then the boat docked at
// its bank, which draws the whole picture once.
void StartGame(const TPosition& position)
{
    // The previous game goes, with any crossing still running on it, so the
    // new game shows at once and nothing of the old one is left behind.
    delete CurrentScene;
    CurrentScene = nullptr;

    std::vector<std::unique_ptr<TNaklad>> pieces;
    pieces.push_back(std::make_unique<TVlk>());
    pieces.push_back(std::make_unique<TKoza>());
    pieces.push_back(std::make_unique<TKapusta>());
    auto on = [&pieces](const TPosition::TBank& bank, TPosition::TPiece piece) -> TNaklad* {
        const bool there[] = {false, bank.Vlk, bank.Koza, bank.Kapusta};
        return there[piece] ? pieces[piece - 1].get() : nullptr;
    };
    const TPosition::TBank& p = position.Pravy;
    const TPosition::TBank& l = position.Lavy;
    auto pravy = std::make_unique<TZarnoBreh>(360, 225, on(p, TPosition::Vlk), on(p, TPosition::Koza),
                                              on(p, TPosition::Kapusta), nullptr, -10, -100);
    auto lodka = std::make_unique<TZarnoLodka>(90, 90);
    if (position.Cargo != TPosition::None)
        lodka->Load(pieces[position.Cargo - 1].get());
    auto lavy = std::make_unique<TZarnoBreh>(140, 195, on(l, TPosition::Vlk), on(l, TPosition::Koza),
                                             on(l, TPosition::Kapusta), nullptr, -30, 100);
    auto scene = std::make_unique<TZarno>(std::move(lavy), std::move(pravy), std::move(lodka));
    scene->AdoptPieces(std::move(pieces));
    CurrentScene = scene.release();
    CurrentScene->DockLodka(position.AtPravy ? CurrentScene->GetPravyBreh() : CurrentScene->GetLavyBreh());
    CurrentScene->OnArrival = Words::Arrived;
}

// The moves of the game being played: each with the position it was made
// from. The first `Done` of them lead to the picture shown; those after it
// were taken back and can be made again. A move taken back restores the
// position it was made from (one game set up there and drawn once), rather
// than replaying the moves before it, each crossing of which would need its
// thirty ticks.
struct TMove {
    TPosition Before;
    const TCommand* Command;
};
std::vector<TMove> Moves;
std::size_t Done = 0;

void ForgetMoves()
{
    Moves.clear();
    Done = 0;
}

// A new move drops the moves that could have been made again.
void RecordMove(const TCommand& command)
{
    const std::optional<TPosition> before = CurrentPosition();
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

void NewGame()
{
    ForgetMoves();
    StartGame(TPosition{});
    ++Words::Games;
}

// Taking back and making again wait while the boat crosses: the move under way is not complete.
bool CanUndo()
{
    return CurrentScene && !CurrentScene->IsCrossing() && Done > 0;
}

bool CanRedo()
{
    return Playing() && !CurrentScene->IsCrossing() && Done < Moves.size() && Moves[Done].Command->Guard();
}

void Undo()
{
    --Done;
    StartGame(Moves[Done].Before);
}

// The move is made as its command makes it: a crossing crosses again, with its
// eating rule on its second tick.
void Redo()
{
    const TCommand& command = *Moves[Done].Command;
    ++Done;
    command.Act();
}

constexpr TCommand kNewGame{Always, Always, NewGame};
constexpr TCommand kUndo{CanUndo, Always, Undo};
constexpr TCommand kRedo{CanRedo, Always, Redo};
constexpr TCommand kCrossFromPravy = CrossCommand<Pravy, Lavy>();
constexpr TCommand kCrossFromLavy = CrossCommand<Lavy, Pravy>();
constexpr TCommand kLavyVlk = LoadCommand<Lavy, &TZarnoBreh::GetVlk, &TZarnoBreh::LoadVlk>();
constexpr TCommand kLavyKoza = LoadCommand<Lavy, &TZarnoBreh::GetKoza, &TZarnoBreh::LoadKoza>();
constexpr TCommand kLavyKapusta = LoadCommand<Lavy, &TZarnoBreh::GetKapusta, &TZarnoBreh::LoadKapusta>();
constexpr TCommand kPravyVlk = LoadCommand<Pravy, &TZarnoBreh::GetVlk, &TZarnoBreh::LoadVlk>();
constexpr TCommand kPravyKoza = LoadCommand<Pravy, &TZarnoBreh::GetKoza, &TZarnoBreh::LoadKoza>();
constexpr TCommand kPravyKapusta = LoadCommand<Pravy, &TZarnoBreh::GetKapusta, &TZarnoBreh::LoadKapusta>();
constexpr TCommand kUnloadLavy = UnloadCommand<Lavy>();
constexpr TCommand kUnloadPravy = UnloadCommand<Pravy>();

// A handler whose guard fails does nothing at all. A command that changes the
// game is a move when its kind is; one that acts says what it did.
void Run(const TCommand& command)
{
    if (!command.Guard())
        return;
    const Words::TBefore before;
    if (command.Move && command.Changes())
        RecordMove(command);
    command.Act();
    // A move taken back or made again is said with the state it leads to.
    const std::string said = &command == &kUndo   ? "\x8D" "ah sp\xE4\x9D. " + Words::State()
                             : &command == &kRedo ? "\x8D" "ah znova. " + Words::State()
                                                  : Words::Done(before);
    if (!said.empty())
        Application->Announce(said, Words::State());
}

bool Live(const TCommand& command)
{
    return command.Guard() && command.Changes();
}

struct THandler {
    const char* Name;
    void (TForm1::*Method)(TObject*);
    const TCommand* Command;
};

const THandler kHandlers[] = {
    {"Button1Click", &TForm1::Button1Click, &kNewGame},          {"Button2Click", &TForm1::Button2Click, &kCrossFromPravy},
    {"Button3Click", &TForm1::Button3Click, &kCrossFromLavy},    {"Button4Click", &TForm1::Button4Click, &kLavyVlk},
    {"Button5Click", &TForm1::Button5Click, &kLavyKapusta},      {"Button6Click", &TForm1::Button6Click, &kLavyKoza},
    {"Button7Click", &TForm1::Button7Click, &kPravyVlk},         {"Button8Click", &TForm1::Button8Click, &kPravyKapusta},
    {"Button9Click", &TForm1::Button9Click, &kPravyKoza},        {"Button10Click", &TForm1::Button10Click, &kUnloadLavy},
    {"Button11Click", &TForm1::Button11Click, &kUnloadPravy},
};

} // namespace

const char* const kHelpText =
    "Prevez vlka, kozu a kapustu z prav\xE9ho brehu na \xBE" "av\xFD. Lo\xEFka odvezie naraz len jeden n\xE1klad. "
    "Ak zostane koza s kapustou na brehu bez prevozn\xEDka, koza zo\x9E" "erie kapustu; ak zostane vlk s kozou, "
    "vlk zo\x9E" "erie kozu.\n"
    "\n"
    "My\x9A: klikni na n\xE1klad na brehu, kde stoj\xED lo\xEFka, a nalo\x9E\xED sa; klikni na miesto v lo\xEFke a "
    "vylo\x9E\xED sa; klikni na prevozn\xEDka a lo\xEFka sa preplav\xED. Znovu za\xE8ne nov\xFA hru.\n"
    "\n"
    "Kl\xE1vesy: 1 vlk, 2 koza, 3 kapusta, 0 vylo\x9Ei\x9D, medzern\xEDk alebo Enter preplavi\x9D, F2 alebo N "
    "nov\xE1 hra, F1 t\xE1to pomoc.\n"
    "Ctrl+Z alebo U vr\xE1ti posledn\xFD \x9D" "ah, Ctrl+Y alebo R ho zopakuje.";

TNotifyEvent TForm1::MethodAddress(std::string_view name)
{
    for (const THandler& handler : kHandlers)
        if (name == handler.Name)
            return MakeNotifyEvent(this, handler.Method);
    return {};
}

TKeyEvent TForm1::KeyMethodAddress(std::string_view name)
{
    if (name == "FormKeyDown")
        return MakeKeyEvent(this, &TForm1::FormKeyDown);
    return {};
}

bool TForm1::ControlActs(const TControl& control) const
{
    // The zone's command is the one of the handler its click is bound to.
    for (const THandler& handler : kHandlers)
        if (control.OnClick.Name == handler.Name)
            return Live(*handler.Command);
    return static_cast<bool>(control.OnClick);
}

void TForm1::Button1Click(TObject*)
{
    Run(kNewGame);
}

void TForm1::Button2Click(TObject*)
{
    Run(kCrossFromPravy);
}

void TForm1::Button3Click(TObject*)
{
    Run(kCrossFromLavy);
}

void TForm1::Button4Click(TObject*)
{
    Run(kLavyVlk);
}

void TForm1::Button6Click(TObject*)
{
    Run(kLavyKoza);
}

void TForm1::Button5Click(TObject*)
{
    Run(kLavyKapusta);
}

void TForm1::Button7Click(TObject*)
{
    Run(kPravyVlk);
}

void TForm1::Button9Click(TObject*)
{
    Run(kPravyKoza);
}

void TForm1::Button8Click(TObject*)
{
    Run(kPravyKapusta);
}

void TForm1::Button10Click(TObject*)
{
    Run(kUnloadLavy);
}

void TForm1::Button11Click(TObject*)
{
    Run(kUnloadPravy);
}

void TForm1::FormKeyDown(TObject*, int Key, TShiftState Shift, bool Repeat)
{
    // One press is one command: a key held down does nothing more.
    if (Repeat)
        return;
    // With Ctrl held a key is a shortcut: Ctrl+Z takes the last move back,
    // Ctrl+Y and Ctrl+Shift+Z make it again; no other key is the game's with
    // Ctrl or Alt held (Ctrl with Alt is AltGr writing a character).
    if (Shift & (ssCtrl | ssAlt)) {
        if (Shift & ssAlt)
            return;
        if (Key == 'Z')
            Run((Shift & ssShift) ? kRedo : kUndo);
        else if (Key == 'Y')
            Run(kRedo);
        return;
    }
    if (Key == 'U') {
        Run(kUndo);
        return;
    }
    if (Key == 'R') {
        Run(kRedo);
        return;
    }
    if (Key == Vk::F1) {
        Application->ShowMessageBox(TMessageKind::Information, kHelpText);
        return;
    }
    if (Key == Vk::F2 || Key == 'N') {
        Button1Click(this);
        return;
    }
    // The other keys act at the bank where the boat is docked; during a crossing it is docked at neither.
    if (!CurrentScene)
        return;
    const bool atPravy = Pravy()->GetLodka() != nullptr;
    if (!atPravy && !Lavy()->GetLodka())
        return;
    if (Key == '1' || Key == Vk::Numpad0 + 1)
        atPravy ? Button7Click(this) : Button4Click(this);
    else if (Key == '2' || Key == Vk::Numpad0 + 2)
        atPravy ? Button9Click(this) : Button6Click(this);
    else if (Key == '3' || Key == Vk::Numpad0 + 3)
        atPravy ? Button8Click(this) : Button5Click(this);
    else if (Key == '0' || Key == Vk::Numpad0 || Key == Vk::Back)
        atPravy ? Button11Click(this) : Button10Click(this);
    else if (Key == Vk::Space || Key == Vk::Return)
        atPravy ? Button2Click(this) : Button3Click(this);
}
