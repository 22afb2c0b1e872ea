// Repainting the scene, docking the boat and starting crossings.
#include "scene/Zarno.h"

#include "model/Naklad.h"
#include "model/ZarnoBreh.h"
#include "model/ZarnoLodka.h"
#include "scene/ZarnoCasovac.h"

TZarno::TZarno(std::unique_ptr<TBreh> LavyBreh, std::unique_ptr<TBreh> PravyBreh, std::unique_ptr<TLodka> Lodka)
    : TPlatno(), LavyBreh(std::move(LavyBreh)), PravyBreh(std::move(PravyBreh)), Lodka(std::move(Lodka))
{
    if (!this->LavyBreh || !this->PravyBreh || !this->Lodka)
        throw EInvalidOperation("A scene needs two banks and a boat");
    this->Lodka->SetRoute(this->LavyBreh.get(), this->PravyBreh.get(), 1);
    GameOver = false;
    Pozadie = std::make_unique<TBitmap>();
    Pozadie->LoadFromResourceName("pozadie");
}

TZarno::~TZarno()
{
    if (Casovac)
        checked_cast<TZarnoCasovac>(Casovac)->Abandon();
    Pozadie.reset();
    LavyBreh.reset();
    PravyBreh.reset();
    Lodka.reset();
    Pieces.clear();
}

void TZarno::AdoptPieces(std::vector<std::unique_ptr<TNaklad>> Pieces)
{
    for (auto& piece : Pieces)
        this->Pieces.push_back(std::move(piece));
}

void TZarno::CrossingReleased(TCasovac* Animator)
{
    if (Casovac == Animator)
        Casovac = nullptr;
}

void TZarno::Redraw()
{
    TCanvas* canvas = GetCanvas();
    if (!canvas)
        return;
    canvas->Draw(1, 1, *Pozadie);
    PravyBreh->Draw(*this);
    LavyBreh->Draw(*this);
    Lodka->Draw(*this);
}

void TZarno::DockLodka(TBreh* Breh)
{
    Lodka->SetPosition(Breh->GetX(), Breh->GetY());
    // Only a bank of this scene takes the boat in.
    auto* bank = dynamic_cast<TZarnoBreh*>(Breh);
    if (bank && (bank == LavyBreh.get() || bank == PravyBreh.get()))
        bank->SetLodka(Lodka.get());
    Redraw();
}

void TZarno::StartCrossing(TBreh* FromBreh, TBreh* ToBreh)
{
    // An animator that is still running would lose the timer and never tick
    // again, so it is released here rather than left behind.
    if (Casovac)
        checked_cast<TZarnoCasovac>(Casovac)->Abandon();
    auto* animator = TCasovac::Create<TZarnoCasovac>();
    Casovac = animator;
    animator->Setup(this, checked_cast<TZarnoBreh>(FromBreh), checked_cast<TZarnoBreh>(ToBreh), 30);
    animator->SetInterval(50);
    animator->Start();
}
