// The game in words for a screen reader: what a command did, and the state of the game at any moment.
#include "window/ScreenReader.h"

#include "model/Naklad.h"
#include "model/ZarnoBreh.h"
#include "model/ZarnoLodka.h"
#include "platform/app/Application.h"
#include "platform/raster/Text.h"
#include "scene/Zarno.h"
#include "scene/ZarnoCasovac.h"
#include "window/Game.h"
#include "window/GameState.h"
#include "window/Unit1.h"

#include <cstring>

namespace ScreenReader {

namespace {

// The piece must not be null, since whatever is neither wolf nor goat is named as the cabbage;
// callers test for null first.
const char* Piece(const TNaklad* piece, bool capital)
{
    if (dynamic_cast<const TVlk*>(piece))
        return capital ? "Vlk" : "vlk";
    if (dynamic_cast<const TKoza*>(piece))
        return capital ? "Koza" : "koza";
    return capital ? "Kapusta" : "kapusta";
}

// Names the pieces in a fixed order, whatever order they came ashore in: goat and cabbage give
// "koza, kapusta", an empty bank "nikto".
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

// An end's message as a sentence for the ear: the picture writes it in
// capitals between exclamation marks, which a screen reader reads out or spells.
const char* SaidEnd(const char* drawnCp1250)
{
    static constexpr struct {
        const char* Drawn;
        const char* Said;
    } kEnds[] = {
        {TZarnoCasovac::kKozaZozralaKapustu, Cp1250<"Koza zožrala kapustu.">},
        {TZarnoCasovac::kVlkZozralKozu, Cp1250<"Vlk zožral kozu.">},
        {TZarnoCasovac::kNakladPrevezeny, Cp1250<"Náklad sa podarilo previezť.">},
    };
    // Compared by content, so the message need not be the very pointer in the table. One without a
    // row is said as it is drawn.
    for (const auto& end : kEnds)
        if (std::strcmp(drawnCp1250, end.Drawn) == 0)
            return end.Said;
    return drawnCp1250;
}

} // namespace

int Games()
{
    return GameState().ReaderMemory.Games;
}

// Raising the count makes each TBefore taken earlier differ from it, which is how Done notices the
// new game. The resumed marks are cleared so that this game is not announced as going on.
void NewGameStarted()
{
    TMemory& memory = GameState().ReaderMemory;
    ++memory.Games;
    memory.Resumed = false;
    memory.ResumedEnd = nullptr;
}

void GameResumed(const char* endCp1250)
{
    TMemory& memory = GameState().ReaderMemory;
    ++memory.Games;
    memory.Resumed = true;
    // Only the pointer is kept, so the message must live until the next game replaces it.
    memory.ResumedEnd = endCp1250;
}

// "Loďka je pri ľavom brehu. Na ľavom brehu: koza. Na pravom brehu: vlk, kapusta."
std::string State()
{
    if (!CurrentScene)
        return {};
    std::string text;
    // A docked boat is looked for first; with neither bank holding it, the words name the bank it
    // is heading for.
    if (Lavy()->GetLodka())
        text = Cp1250<"Loďka je pri ľavom brehu.">;
    else if (Pravy()->GetLodka())
        text = Cp1250<"Loďka je pri pravom brehu.">;
    else if (CurrentScene->GetLodka()->GetToBreh() == Lavy())
        text = Cp1250<"Loďka sa plaví na ľavý breh.">;
    else
        text = Cp1250<"Loďka sa plaví na pravý breh.">;
    if (const TNaklad* cargo = Cargo())
        text += std::string(Cp1250<" V loďke: ">) + Piece(cargo, false) + ".";
    text += Cp1250<" Na ľavom brehu: "> + Bank(Lavy()) + ". Na pravom brehu: " + Bank(Pravy()) + ".";
    if (CurrentScene->IsGameOver())
        text += Cp1250<" Hra sa skončila.">;
    return text;
}

std::string Done(const TBefore& before)
{
    if (!CurrentScene)
        return {};
    const TMemory& memory = GameState().ReaderMemory;
    // Comes before the cargo is compared, since before.Cargo points to a piece of the earlier
    // game. A resumed game that had ended is said by its end alone, any other with its full state.
    if (memory.Games != before.Game) {
        if (memory.Resumed && memory.ResumedEnd)
            return SaidEnd(memory.ResumedEnd);
        return (memory.Resumed ? Cp1250<"Hra pokračuje. "> : Cp1250<"Nová hra. ">) + State();
    }
    // Only the start of a crossing is said here; Arrived speaks at its end.
    if (!before.Crossing && CurrentScene->IsCrossing())
        return CurrentScene->GetLodka()->GetToBreh() == Lavy() ? Cp1250<"Loďka sa plaví na ľavý breh.">
                                                                : Cp1250<"Loďka sa plaví na pravý breh.">;
    const TNaklad* cargo = Cargo();
    // Comparing pointers also catches one piece taking another's place: with the goat before and
    // the wolf now, only the wolf is named.
    if (cargo && cargo != before.Cargo)
        return std::string(Piece(cargo, true)) + Cp1250<" je v loďke.">;
    // The boat is empty now, so the name comes from the piece remembered before the command, and
    // the bank is the one where the boat is docked.
    if (!cargo && before.Cargo)
        return std::string(Piece(before.Cargo, true)) +
               (Lavy()->GetLodka() ? Cp1250<" je na ľavom brehu."> : " je na pravom brehu.");
    return {};
}

// Said when a crossing arrives: the end's message, or where everything is now.
void Arrived(const char* messageCp1250)
{
    const std::string state = State();
    Application->Announce(messageCp1250 ? std::string(SaidEnd(messageCp1250)) : state, state);
}

} // namespace ScreenReader

// Must be built before the command runs, or Done finds no difference. Without a scene it records
// no crossing and no cargo, but the game count still needs the window's GameState().
ScreenReader::TBefore::TBefore()
    : Game(ScreenReader::Games()), Crossing(CurrentScene && CurrentScene->IsCrossing()),
      Cargo(CurrentScene ? checked_cast<TZarnoLodka>(CurrentScene->GetLodka())->GetNaklad() : nullptr)
{
}
