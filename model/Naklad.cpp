// Drawing the pieces; each reloads its picture at every draw.
#include "model/Naklad.h"

#include "scene/Platno.h"

TNaklad::TNaklad() : Picture(std::make_unique<TBitmap>()) {}

TNaklad::~TNaklad() = default;

void TNaklad::Draw(TPlatno&, int, int) {}

void TNaklad::DrawPicture(TPlatno& Surface, int X, int Y, const char* Name)
{
    Picture->LoadFromResourceName(Name);
    Picture->Transparent = true;
    // With no canvas nothing is drawn, though the picture has been reloaded by then.
    if (TCanvas* canvas = Surface.GetCanvas())
        canvas->Draw(X, Y, *Picture);
}

// The kinds differ only in the resource they name, but TZarnoBreh::Unload tells them apart by
// class, so each needs its own.
void TVlk::Draw(TPlatno& Surface, int X, int Y)
{
    DrawPicture(Surface, X, Y, "vlk");
}

void TKoza::Draw(TPlatno& Surface, int X, int Y)
{
    DrawPicture(Surface, X, Y, "koza");
}

void TKapusta::Draw(TPlatno& Surface, int X, int Y)
{
    DrawPicture(Surface, X, Y, "kapusta");
}
