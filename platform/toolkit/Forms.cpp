// The form: its settings as the definition gives them, its handlers by name and its window spec.
#include "platform/toolkit/Forms.h"

#include "platform/toolkit/ComponentKinds.h"
#include "platform/Resources.h"
#include "platform/raster/Text.h"

#include <algorithm>
#include <set>
#include <typeinfo>

// ---------------------------------------------------------------- TForm

TForm::TForm(TComponent* Owner) : TControl(Owner)
{
    SharePresentation(&presentation_);
}

TForm::~TForm() = default;

TNotifyEvent TForm::MethodAddress(std::string_view)
{
    return {};
}

TKeyEvent TForm::KeyMethodAddress(std::string_view)
{
    return {};
}

TWindowSpec TForm::WindowSpec(int scale) const
{
    TWindowSpec spec;
    spec.CaptionUtf8 = Cp1250ToUtf8(Caption);
    spec.PixelScale = scale > 0 ? scale : presentation_.PixelScale;
    spec.ClientWidth = ClientWidth * spec.PixelScale;
    spec.ClientHeight = ClientHeight * spec.PixelScale;
    spec.Sizeable = BorderStyle == TFormBorderStyle::bsSizeable;
    spec.SystemMenu = BorderSystemMenu;
    spec.MinimizeBox = BorderSystemMenu && BorderMinimize;
    spec.MaximizeBox = BorderSystemMenu && BorderMaximize;
    spec.CenterOnDesktop = Position == TPosition::poDesktopCenter || Position == TPosition::poScreenCenter;
    spec.AlphaBlend = AlphaBlend;
    spec.AlphaBlendValue = std::uint8_t(AlphaBlendValue);
    spec.IconResource = Icon;
    return spec;
}
