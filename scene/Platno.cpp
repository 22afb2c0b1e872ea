// Finding the drawing image of the main window.
#include "scene/Platno.h"

#include "platform/app/Application.h"

TPlatno::TPlatno() : TPlatno(FirstOfMainForm<TImage>()) {}

TPlatno::TPlatno(TImage* Image)
{
    if (!Image)
        return;
    Canvas = Image->Canvas();
    Width = Image->Width;
    Height = Image->Height;
    (void)this->Width;
}
