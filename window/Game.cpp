// The game being played: its banks, its position between two moves, and setting one up there.
#include "window/Game.h"

#include "model/Naklad.h"
#include "model/ZarnoBreh.h"
#include "model/ZarnoLodka.h"
#include "scene/Zarno.h"
#include "window/Commands.h"
#include "window/Layout.h"
#include "window/Unit1.h"

#include <memory>
#include <utility>
#include <vector>

// Needs CurrentScene set, as it is read without a test. The bank belongs to the scene, so a
// pointer fetched here must not be kept past the next StartGame, which deletes that scene.
TZarnoBreh* Lavy()
{
    return checked_cast<TZarnoBreh>(CurrentScene->GetLavyBreh());
}

TZarnoBreh* Pravy()
{
    return checked_cast<TZarnoBreh>(CurrentScene->GetPravyBreh());
}

bool Playing()
{
    return CurrentScene && !CurrentScene->IsGameOver();
}

namespace {

TGamePosition::TBank BankPosition(const TZarnoBreh& bank)
{
    return {bank.GetVlk() != nullptr, bank.GetKoza() != nullptr, bank.GetKapusta() != nullptr};
}

TGamePosition::TPiece PieceKind(const TNaklad* piece)
{
    // An empty boat is answered first: both casts below give null for a null piece as well, which
    // would end in Kapusta.
    if (!piece)
        return TGamePosition::None;
    if (dynamic_cast<const TVlk*>(piece))
        return TGamePosition::Vlk;
    return dynamic_cast<const TKoza*>(piece) ? TGamePosition::Koza : TGamePosition::Kapusta;
}

} // namespace

std::optional<TGamePosition> CurrentPosition()
{
    // The boat is docked at neither bank during a crossing, and AtPravy, being a plain bool, could
    // not express that.
    if (!Pravy()->GetLodka() && !Lavy()->GetLodka())
        return std::nullopt;
    return PositionOf(*Pravy(), *Lavy(), Pravy()->GetLodka() != nullptr,
                      *checked_cast<TZarnoLodka>(CurrentScene->GetLodka()));
}

// Reads its arguments and no scene, so the solver can read back banks and a boat of its own with
// it.
TGamePosition PositionOf(const TZarnoBreh& pravy, const TZarnoBreh& lavy, bool atPravy, const TZarnoLodka& lodka)
{
    return TGamePosition{BankPosition(pravy), BankPosition(lavy), atPravy, PieceKind(lodka.GetNaklad())};
}

bool operator==(const TGamePosition::TBank& a, const TGamePosition::TBank& b)
{
    return a.Vlk == b.Vlk && a.Koza == b.Koza && a.Kapusta == b.Kapusta;
}

bool operator==(const TGamePosition& a, const TGamePosition& b)
{
    return a.Pravy == b.Pravy && a.Lavy == b.Lavy && a.AtPravy == b.AtPravy && a.Cargo == b.Cargo;
}

void StartGame(const TGamePosition& position)
{
    // The previous game goes, with any crossing still running on it, so the
    // new game shows at once and nothing of the old one is left behind.
    delete CurrentScene;
    // Stays null until the new scene is complete: if building it throws, Playing() answers false
    // instead of reading a deleted scene.
    CurrentScene = nullptr;

    // Pushed in the order of TPiece after None, so the piece of value p is at p - 1.
    std::vector<std::unique_ptr<TNaklad>> pieces;
    pieces.push_back(std::make_unique<TVlk>());
    pieces.push_back(std::make_unique<TKoza>());
    pieces.push_back(std::make_unique<TKapusta>());
    auto on = [&pieces](const TGamePosition::TBank& bank, TGamePosition::TPiece piece) -> TNaklad* {
        // The leading false stands for None and keeps the index below from going under zero. Koza
        // is 2: there[2] is bank.Koza and pieces[1] is the goat.
        const bool there[] = {false, bank.Vlk, bank.Koza, bank.Kapusta};
        return there[piece] ? pieces[piece - 1].get() : nullptr;
    };
    auto bank = [&on](const TBankLayout& at, const TGamePosition::TBank& has) {
        return std::make_unique<TZarnoBreh>(at.X, at.Y, on(has, TGamePosition::Vlk), on(has, TGamePosition::Koza),
                                            on(has, TGamePosition::Kapusta), nullptr, at.PiecesX, at.PiecesY);
    };
    auto pravy = bank(kPravyLayout, position.Pravy);
    auto lodka = std::make_unique<TZarnoLodka>(kLodkaX, kLodkaY);
    if (position.Cargo != TGamePosition::None)
        lodka->Load(pieces[position.Cargo - 1].get());
    auto lavy = bank(kLavyLayout, position.Lavy);
    auto scene = std::make_unique<TZarno>(std::move(lavy), std::move(pravy), std::move(lodka));
    // Banks and boat already hold raw pointers to the pieces. Moving the vector moves only the
    // owning pointers, so those stay valid.
    scene->AdoptPieces(std::move(pieces));
    CurrentScene = scene.release();
    // Docking waits until CurrentScene is set and the scene holds banks, boat and pieces, because
    // it draws the picture.
    CurrentScene->DockLodka(position.AtPravy ? CurrentScene->GetPravyBreh() : CurrentScene->GetLavyBreh());
    CurrentScene->OnArrival = CrossingArrived;
}
