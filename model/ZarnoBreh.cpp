// The bank's rules: loading, unloading, eating and arrival of all three pieces.
#include "model/ZarnoBreh.h"

#include "model/Naklad.h"
#include "model/ZarnoLodka.h"

TZarnoBreh::TZarnoBreh(int X, int Y, TNaklad* Vlk, TNaklad* Koza, TNaklad* Kapusta, TLodka* Lodka, int OffsetX,
                       int OffsetY)
    : TBreh(X, Y), Vlk(Vlk), Koza(Koza), Kapusta(Kapusta), Lodka(Lodka), OffsetX(OffsetX), OffsetY(OffsetY)
{
}

// Slot refers to the bank's own pointer, so clearing it empties that place; when the boat is full
// the piece stays ashore.
void TZarnoBreh::Load(TNaklad*& Slot)
{
    if (!Lodka)
        return;
    if (checked_cast<TZarnoLodka>(Lodka)->Load(Slot))
        Slot = nullptr;
}

void TZarnoBreh::LoadVlk()
{
    Load(Vlk);
}

void TZarnoBreh::LoadKoza()
{
    Load(Koza);
}

void TZarnoBreh::LoadKapusta()
{
    Load(Kapusta);
}

void TZarnoBreh::Unload()
{
    if (!Lodka)
        return;
    TNaklad* piece = checked_cast<TZarnoLodka>(Lodka)->Unload();
    if (!piece)
        return;
    // The boat hands back a plain TNaklad, so the piece's class picks its slot.
    if (dynamic_cast<TVlk*>(piece))
        Vlk = piece;
    else if (dynamic_cast<TKoza*>(piece))
        Koza = piece;
    else if (dynamic_cast<TKapusta*>(piece))
        Kapusta = piece;
}

void TZarnoBreh::Draw(TPlatno& Surface)
{
    if (Lodka)
        Lodka->Draw(Surface);
    // With the bank at (100, 50) and offsets (10, 5), the goat is drawn at (190, 55) and the
    // cabbage at (150, 75).
    const int x = GetX() + OffsetX;
    const int y = GetY() + OffsetY;
    if (Vlk)
        Vlk->Draw(Surface, x, y);
    if (Koza)
        Koza->Draw(Surface, x + 80, y);
    if (Kapusta)
        Kapusta->Draw(Surface, x + 40, y + 20);
}

// The two cases exclude each other: one needs the wolf away, the other needs it here. The eaten
// piece's slot is emptied, so asking again gives 0.
int TZarnoBreh::CheckEaten()
{
    int result = 0;
    if (!Vlk && Koza && Kapusta) {
        Kapusta = nullptr;
        result = -1;
    }
    if (Vlk && Koza && !Kapusta) {
        Koza = nullptr;
        result = -2;
    }
    return result;
}

bool TZarnoBreh::AllPresent() const
{
    return Vlk && Koza && Kapusta;
}
