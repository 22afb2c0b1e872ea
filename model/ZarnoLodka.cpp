// Loading, unloading and drawing the boat.
#include "model/ZarnoLodka.h"

#include "model/Naklad.h"
#include "platform/raster/Graphics.h"
#include "scene/Platno.h"

TZarnoLodka::TZarnoLodka(int X, int Y) : TLodka(X, Y), Picture(std::make_unique<TBitmap>())
{
    Picture->LoadFromResourceName("lodka");
    Picture->Transparent = true;
}

// Defaulted here because deleting Picture needs the complete TBitmap, which the header only
// forward-declares.
TZarnoLodka::~TZarnoLodka() = default;

bool TZarnoLodka::Load(TNaklad* Piece)
{
    if (Naklad)
        return false;
    // A null Piece also returns true and leaves the slot empty.
    Naklad = Piece;
    return true;
}

TNaklad* TZarnoLodka::Unload()
{
    TNaklad* piece = Naklad;
    Naklad = nullptr;
    return piece;
}

void TZarnoLodka::Draw(TPlatno& Surface)
{
    if (TCanvas* canvas = Surface.GetCanvas())
        canvas->Draw(GetX(), GetY(), *Picture);
    // Drawn after the boat to lie over it; a boat at (100, 50) puts its cargo at (92, 38).
    if (Naklad)
        Naklad->Draw(Surface, GetX() - 8, GetY() - 12);
}
