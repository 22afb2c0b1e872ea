// Finding the drawing image of the main window.
#include "scene/Platno.h"

#include "platform/Forms.h"

namespace {

TImage* FirstImage()
{
    TForm* form = Application ? Application->MainForm() : nullptr;
    if (!form)
        return nullptr;
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* image = dynamic_cast<TImage*>(form->Components(i)))
            return image;
    return nullptr;
}

} // namespace

TPlatno::TPlatno() : TPlatno(FirstImage()) {}

TPlatno::TPlatno(TImage* Image)
{
    if (!Image)
        return;
    Canvas = Image->Canvas();
    Width = Image->Width;
    Height = Image->Height;
    (void)this->Width;
}
