// The game in words for a screen reader: what a command did, and the state of the game at any moment.
#include "window/Words.h"

#include "model/Naklad.h"
#include "model/ZarnoBreh.h"
#include "model/ZarnoLodka.h"
#include "platform/app/Application.h"
#include "scene/Zarno.h"
#include "scene/ZarnoCasovac.h"
#include "window/Game.h"
#include "window/Unit1.h"

#include <cstring>

namespace Words {

namespace {

// The games started so far: a new game is told from the old one by this, not by where its scene lives.
int games = 0;
// The game shown was the one the host kept, not a new one; and its end's message, where it had ended.
bool resumed = false;
const char* resumedEnd = nullptr;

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

// An end's message as a sentence for the ear: the picture writes it in
// capitals between exclamation marks, which a screen reader reads out or spells.
const char* SaidEnd(const char* drawnCp1250)
{
    static constexpr struct {
        const char* Drawn;
        const char* Said;
    } kEnds[] = {
        {TZarnoCasovac::kKozaZozralaKapustu, "Koza zo\x9Erala kapustu."},
        {TZarnoCasovac::kVlkZozralKozu, "Vlk zo\x9Eral kozu."},
        {TZarnoCasovac::kNakladPrevezeny, "N\xE1klad sa podarilo previez\x9D."},
    };
    for (const auto& end : kEnds)
        if (std::strcmp(drawnCp1250, end.Drawn) == 0)
            return end.Said;
    return drawnCp1250;
}

} // namespace

int Games()
{
    return games;
}

void NewGameStarted()
{
    ++games;
    resumed = false;
    resumedEnd = nullptr;
}

void GameResumed(const char* endCp1250)
{
    ++games;
    resumed = true;
    resumedEnd = endCp1250;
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

std::string Done(const TBefore& before)
{
    if (!CurrentScene)
        return {};
    if (games != before.Game) {
        if (resumed && resumedEnd)
            return SaidEnd(resumedEnd);
        return (resumed ? "Hra pokra\xE8uje. " : "Nov\xE1 hra. ") + State();
    }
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
    const std::string state = State();
    Application->Announce(messageCp1250 ? std::string(SaidEnd(messageCp1250)) : state, state);
}

} // namespace Words

Words::TBefore::TBefore()
    : Game(Words::Games()), Crossing(CurrentScene && CurrentScene->IsCrossing()),
      Cargo(CurrentScene ? checked_cast<TZarnoLodka>(CurrentScene->GetLodka())->GetNaklad() : nullptr)
{
}
