// The form: its settings, hit-testing, the click rules and the client picture.
#include "platform/toolkit/Forms.h"

#include "platform/toolkit/DefinitionReader.h"
#include "platform/Resources.h"
#include "platform/raster/Text.h"

#include <algorithm>
#include <set>
#include <typeinfo>

// ---------------------------------------------------------------- TForm

TForm::TForm(TComponent* Owner) : TControl(Owner)
{
    // look_ goes by address, so a holder of the pointer sees the scale SetPixelScale writes later.
    // The pointer is good only while the form lives.
    HandOn(&look_);
}

TForm::~TForm() = default;

// Knows no handlers by name: whatever name is asked for, the answer is an empty event.
TNotifyEvent TForm::MethodAddress(std::string_view)
{
    return {};
}

// The same for key handlers, which have an event type of their own because they also get the key,
// the shift state and the repeat.
TKeyEvent TForm::KeyMethodAddress(std::string_view)
{
    return {};
}

// Says yes for every control, so with this version the hand pointer depends on the control's
// Cursor alone.
bool TForm::ControlActs(const TControl&) const
{
    return true;
}

// Looks only at the topmost control under the point: one without the hand cursor hides a
// hand-cursor control beneath it. The reach used for presses plays no part here.
TPointerShape TForm::PointerShapeAt(int x, int y) const
{
    const TControl* control = ControlAtPos(x, y);
    if (!control || control->Cursor != TCursor::crHandPoint || !ControlActs(*control))
        return TPointerShape::Arrow;
    return TPointerShape::Hand;
}

// Hidden and disabled controls count too, so the answer does not change when a control is shown or
// enabled later. A cursor other than crDefault is enough; it need not be the hand.
bool TForm::HasCursors() const
{
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* control = dynamic_cast<const TControl*>(Components(i)); control && control->Cursor != TCursor::crDefault)
            return true;
    return false;
}

// Goes from the last component, the topmost, to the first. A hidden or disabled control lets the
// point through to the one below, but one without OnClick still stops the search.
TControl* TForm::ControlAtPos(int x, int y) const
{
    for (int i = ComponentCount() - 1; i >= 0; --i) {
        auto* control = dynamic_cast<TControl*>(Components(i));
        if (control && control->Visible && control->Enabled && control->Contains(x, y))
            return control;
    }
    return nullptr;
}

// A control hit exactly wins if it has a click handler. Otherwise a clickable one nearby is
// preferred to an unclickable one right under the point, such as a background image below a small
// button.
TControl* TForm::ControlToPress(int x, int y, int reach) const
{
    TControl* at = ControlAtPos(x, y);
    if (reach <= 0 || (at && at->OnClick))
        return at;
    // The nearest by distance to the rectangle within the reach; of two as
    // near, the topmost (the first met from the top).
    TControl* nearest = nullptr;
    std::int64_t nearestDistance = 0;
    for (int i = ComponentCount() - 1; i >= 0; --i) {
        auto* control = dynamic_cast<TControl*>(Components(i));
        if (!control || !control->Visible || !control->Enabled || !control->OnClick || !control->Within(x, y, reach))
            continue;
        // Squares keep the order of the distances without a root: 3 across and 4 down gives 25 and
        // beats 26 from 5 across and 1 down.
        const std::int64_t distance = control->DistanceSquared(x, y);
        if (!nearest || distance < nearestDistance) {
            nearest = control;
            nearestDistance = distance;
        }
    }
    // With nothing clickable in reach the exact hit is returned after all; it may be null.
    return nearest ? nearest : at;
}

// Describes the client as pictures by name, with the lowest first. Callers must take an empty list
// as "cannot be described", not as "nothing is shown". `text` chooses whether drawings without a
// picture are listed by their place or make the answer empty.
std::vector<TForm::TShownDrawing> TForm::ShownDrawings(bool text) const
{
    std::vector<TShownDrawing> drawings;
    for (int i = 0; i < ComponentCount(); ++i) {
        const auto* image = dynamic_cast<const TImage*>(Components(i));
        if (!image || !image->Visible || image->Picture().Empty())
            continue;
        // The clip comes from the picture's own size, not from the control's Width and Height.
        const TRect area{image->Left, image->Top, image->Left + image->Picture().Width(),
                         image->Top + image->Picture().Height()};
        if (const TCanvas* canvas = image->Picture().ExistingCanvas()) {
            if (image->Transparent)
                return {};
            for (const auto& d : canvas->Drawings()) {
                if (!d.Picture && text && !drawings.empty()) {
                    const TRect line = TRect{image->Left + d.Extent.Left, image->Top + d.Extent.Top,
                                             image->Left + d.Extent.Right, image->Top + d.Extent.Bottom}
                                           .Clipped(area)
                                           .Clipped({0, 0, ClientWidth, ClientHeight});
                    // A line cut away completely by the image or the client is skipped and does
                    // not spoil the rest of the list.
                    if (!line.Empty())
                        drawings.push_back({{"", line.Left, line.Top, false, line.Right - line.Left,
                                             line.Bottom - line.Top},
                                            nullptr,
                                            area});
                    continue;
                }
                // A drawing without a picture also arrives here when `text` is false or when
                // nothing lies below it yet.
                if (!d.Picture || d.Picture->Name().empty())
                    return {};
                drawings.push_back(
                    {{d.Picture->Name(), image->Left + d.X, image->Top + d.Y, d.Transparent}, d.Picture, area});
            }
        } else if (auto picture = image->Picture().Picture(); picture && !picture->Name().empty()) {
            drawings.push_back({{picture->Name(), image->Left, image->Top, image->Transparent}, picture, area});
        } else {
            return {};
        }
    }
    // The bottom picture covers the client area by itself.
    if (drawings.empty())
        return {};
    // Its picture cannot be null: entries without one are added above only when the list already
    // holds something.
    const TShownDrawing& bottom = drawings.front();
    const TRect client{0, 0, ClientWidth, ClientHeight};
    const TRect covered = TRect{bottom.Shown.X, bottom.Shown.Y, bottom.Shown.X + bottom.Picture->Width(),
                                bottom.Shown.Y + bottom.Picture->Height()}
                              .Clipped(bottom.Clip);
    // Both checks matter: a transparent bottom picture or one leaving an edge free would let the
    // form's colour show, and the list has no entry for that.
    if (bottom.Shown.Transparent || covered.Clipped(client) != client)
        return {};
    return drawings;
}

// Paints everything regardless of damage, and leaves the damage state as it was, so it can be
// called between frames.
void TForm::PaintClient(TPixels& client) const
{
    const TFormPicture picture(*this, {});
    if (client.Width() != picture.Width() || client.Height() != picture.Height())
        client = TPixels(picture.Width(), picture.Height());
    picture.ComposeRect({0, 0, picture.Width(), picture.Height()}, client.Row(0), client.Stride());
}

// Collects what changed since the previous call and resets the form's own record of it. At scale 2
// a 320 by 240 client gives rectangles within 640 by 480.
TRegion TForm::TakeDamage()
{
    const TRect client{0, 0, ClientWidth * look_.PixelScale, ClientHeight * look_.PixelScale};
    std::vector<const TControl*> shown;
    TRegion damage;
    for (int i = 0; i < ComponentCount(); ++i) {
        if (TControl* control = Components(i)->AsControl()) {
            if (control->Visible)
                shown.push_back(control);
            // Hidden controls are asked as well, and all are asked even when the whole client is
            // to be repainted.
            control->CollectDamage(damage, look_.PixelScale);
        }
    }
    // A control that came or went (one destroyed has no look to compare) repaints everything.
    const bool whole = wholeDamaged_ || shown != shownControls_;
    wholeDamaged_ = false;
    shownControls_ = std::move(shown);
    TRegion clipped;
    if (whole) {
        clipped.Add(client);
    } else {
        for (const TRect& r : damage.Rects())
            clipped.Add(r.Clipped(client));
    }
    return clipped;
}

std::vector<std::string> TForm::TakePictureFaults()
{
    std::vector<std::string> faults;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* image = dynamic_cast<TImage*>(Components(i)))
            for (std::string& fault : image->Picture().TakePictureFaults())
                faults.push_back(std::move(fault));
    return faults;
}

// Taking the damage and listing the controls happen together, so the frame's damage and its
// controls belong to the same state of the form.
TFormPicture TForm::NextFrame()
{
    return TFormPicture(*this, TakeDamage());
}

// Values below 1 count as 1, and setting the current scale again does nothing. After a failure the
// exception reaches the caller with look_ unchanged.
void TForm::SetPixelScale(int scale)
{
    scale = std::max(scale, 1);
    if (scale == look_.PixelScale)
        return;
    // All the images or none: one that cannot be drawn at the new scale takes
    // those already changed back, and the form stays at its old scale.
    std::vector<TImage*> changed;
    // The pictures of the old factor go first (one taken back after a
    // failure is then drawn from the smaller picture until it comes again).
    KeepPicturesOnlyAtScale(scale);
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* image = dynamic_cast<TImage*>(Components(i)); image && image->Picture().Data())
            image->Picture().Data()->KeepOnlyScale(scale);
    try {
        for (int i = 0; i < ComponentCount(); ++i)
            if (auto* image = dynamic_cast<TImage*>(Components(i))) {
                image->SetPixelScale(scale);
                changed.push_back(image);
            }
    } catch (...) {
        for (TImage* image : changed)
            try {
                // look_ still holds the old scale because it is written only after the loop
                // succeeds. A failure for one image is swallowed so that the others are still
                // taken back and the first exception is the one passed on.
                image->SetPixelScale(look_.PixelScale);
            } catch (...) {
                // Drawn at the old scale from its pictures for it, which it already had.
            }
        throw;
    }
    // Written last, once every image has accepted the new scale; the repaint then covers the
    // client at its new size.
    look_.PixelScale = scale;
    MarkAllDirty();
}

// Calls the free function of the same name through ::, and does nothing more if it returns false.
// Otherwise each image redraws its picture before the form is marked for repainting.
void TForm::LookAgainForPaintedPictures()
{
    if (!::LookAgainForPaintedPictures())
        return;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* image = dynamic_cast<TImage*>(Components(i)))
            image->Picture().Redraw();
    MarkAllDirty();
}

// Controls whose painted area is empty are left out. The areas are worked out once, so ComposeRect
// can be called for many rectangles without asking again; a control moved later needs a new
// picture.
TFormPicture::TFormPicture(const TForm& form, TRegion damage)
    : width_(form.ClientWidth * form.PixelScale()), height_(form.ClientHeight * form.PixelScale()),
      scale_(form.PixelScale()), color_(form.Color), damage_(std::move(damage))
{
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (const TControl* control = form.Components(i)->AsControl(); control && control->Visible)
            if (const TRect area = control->PaintedArea(scale_); !area.Empty())
                controls_.push_back({control, area, control->PaintsOpaque()});
}

// Can fill any part of the picture separately: the result for a rectangle does not depend on other
// calls.
void TFormPicture::ComposeRect(const TRect& rect, TColor* out, std::ptrdiff_t stride) const
{
    const TRect r = rect.Clipped({0, 0, width_, height_});
    if (r.Empty())
        return;
    // What an opaque control covers whole, nothing before it shows: the
    // composition starts from the last such control, without the form's colour.
    std::size_t first = 0;
    bool covered = false;
    // The index is tested before it is lowered, so the unsigned loop ends after index 0 instead of
    // wrapping round. With no opaque cover, `first` stays 0 and the colour is filled in.
    for (std::size_t i = controls_.size(); i-- > 0;)
        if (controls_[i].Opaque && controls_[i].Area.Clipped(r) == r) {
            first = i;
            covered = true;
            break;
        }
    TColor* origin = out + (r.Top - rect.Top) * stride + (r.Left - rect.Left);
    if (!covered)
        for (int y = r.Top; y < r.Bottom; ++y)
            std::fill_n(origin + (y - r.Top) * stride, r.Width(), color_);
    // Painted from the bottom up, as later controls go over earlier ones. Each gets only its share
    // of the rectangle and the address of that share's first pixel.
    for (std::size_t i = first; i < controls_.size(); ++i)
        if (const TRect part = controls_[i].Area.Clipped(r); !part.Empty())
            controls_[i].Control->PaintRect(part, origin + (part.Top - r.Top) * stride + (part.Left - r.Left), stride,
                                            scale_);
}

// A press only remembers its control; the click happens in MouseUp. Other buttons leave a left
// press in progress untouched.
void TForm::MouseDown(const TEvent& event)
{
    if (event.Button != TMouseButton::Left)
        return;
    if (event.DoubleClick) {
        // The second press of a double click is no new click, and neither is its release.
        pressed_ = nullptr;
        ignoreRelease_ = true;
        return;
    }
    // A new press also clears a mark left by a double click whose release never came.
    ignoreRelease_ = false;
    // The backend keeps the mouse's events coming until the release.
    pressed_ = ControlToPress(event.X, event.Y, event.Reach);
}

// Clicks only if the release is still at the pressed control, within the event's reach, so moving
// away before letting go cancels the click.
void TForm::MouseUp(const TEvent& event)
{
    if (event.Button != TMouseButton::Left)
        return;
    TControl* pressed = pressed_;
    // Cleared before Click, because its handler may run code that changes the form. Nothing of the
    // form is read after the click.
    pressed_ = nullptr;
    if (ignoreRelease_) {
        ignoreRelease_ = false;
        return;
    }
    if (pressed && pressed->Within(event.X, event.Y, event.Reach))
        pressed->Click();
}

// Keys go to the form's own handler, not to a control; without a handler they are dropped.
void TForm::KeyDown(const TEvent& event)
{
    if (OnKeyDown) {
        const TKeyEvent handler = OnKeyDown; // the handler may replace OnKeyDown while it runs
        handler(this, event.Key, event.Shift, event.Repeat);
    }
}

// Describes the window without changing the form. A positive `scale` replaces the current one, so
// 320 by 240 asked for at 2 gives 640 by 480 while look_ keeps its value; zero or less means the
// current scale.
TWindowSpec TForm::WindowSpec(int scale) const
{
    TWindowSpec spec;
    // Captions are kept as Windows-1250 bytes, as the definition's strings are, and must be
    // converted for the window.
    spec.CaptionUtf8 = Cp1250ToUtf8(Caption);
    spec.PixelScale = scale > 0 ? scale : look_.PixelScale;
    spec.ClientWidth = ClientWidth * spec.PixelScale;
    spec.ClientHeight = ClientHeight * spec.PixelScale;
    spec.Sizeable = BorderStyle == TFormBorderStyle::bsSizeable;
    spec.SystemMenu = BorderSystemMenu;
    // Both boxes need the system menu: [biMinimize] alone gives neither a menu nor a minimize box.
    spec.MinimizeBox = BorderSystemMenu && BorderMinimize;
    spec.MaximizeBox = BorderSystemMenu && BorderMaximize;
    // The two centred positions are treated alike.
    spec.CenterOnDesktop = Position == TPosition::poDesktopCenter || Position == TPosition::poScreenCenter;
    spec.AlphaBlend = AlphaBlend;
    // Definitions allow only 0 to 255, which fits. A larger value set in code would wrap, 256
    // becoming 0.
    spec.AlphaBlendValue = std::uint8_t(AlphaBlendValue);
    spec.IconResource = Icon;
    return spec;
}

// Tries the form's names one by one and stores the value through the reader, which is given the
// allowed range. Width and Height follow ClientWidth and ClientHeight.
bool TForm::ApplyProperty(const TDefProperty& p, const TDefReader& reader)
{
    const std::string& n = p.Name;
    if (n == "Left")
        Left = reader.Integer(p, -TDefReader::kCoordinate, TDefReader::kCoordinate);
    else if (n == "Top")
        Top = reader.Integer(p, -TDefReader::kCoordinate, TDefReader::kCoordinate);
    else if (n == "Caption")
        Caption = reader.String(p);
    else if (n == "ClientWidth")
        ClientWidth = Width = reader.Integer(p, 1, 8192);
    else if (n == "ClientHeight")
        ClientHeight = Height = reader.Integer(p, 1, 8192);
    else if (n == "BorderStyle") {
        static const std::pair<const char*, TFormBorderStyle> styles[] = {{"bsNone", TFormBorderStyle::bsNone},
                                                                           {"bsSingle", TFormBorderStyle::bsSingle},
                                                                           {"bsSizeable", TFormBorderStyle::bsSizeable},
                                                                           {"bsDialog", TFormBorderStyle::bsDialog}};
        BorderStyle = reader.Named(p, styles, "border style");
    } else if (n == "BorderIcons") {
        const auto& items = reader.Set(p);
        // Cleared after the set has been read, so icons not listed end up off whatever their
        // defaults were.
        BorderSystemMenu = BorderMinimize = BorderMaximize = false;
        for (const std::string& item : items) {
            if (item == "biSystemMenu")
                BorderSystemMenu = true;
            else if (item == "biMinimize")
                BorderMinimize = true;
            else if (item == "biMaximize")
                BorderMaximize = true;
            else
                reader.Fail(p, "unknown border icon " + item);
        }
    } else if (n == "Position") {
        static const std::pair<const char*, TPosition> positions[] = {{"poDesigned", TPosition::poDesigned},
                                                                       {"poDesktopCenter", TPosition::poDesktopCenter},
                                                                       {"poScreenCenter", TPosition::poScreenCenter}};
        Position = reader.Named(p, positions, "position");
    } else if (n == "Color")
        Color = reader.Color(p);
    else if (n == "Font.Name")
        FontName = reader.String(p);
    else if (n == "Font.Height")
        FontHeight = reader.Integer(p, -1000, 1000);
    else if (n == "AlphaBlend")
        AlphaBlend = reader.Boolean(p);
    else if (n == "AlphaBlendValue")
        AlphaBlendValue = reader.Integer(p, 0, 255);
    else if (n == "TransparentColor")
        TransparentColor = reader.Boolean(p);
    else if (n == "TransparentColorValue")
        TransparentColorValue = reader.Color(p);
    else if (n == "PixelsPerInch")
        PixelsPerInch = reader.Integer(p, 1, 10000);
    else if (n == "TextHeight")
        TextHeight = reader.Integer(p, 1, 1000);
    else if (n == "Icon")
        Icon = reader.String(p);
    else if (n == "OnShow")
        OnShow = reader.Handler(p);
    else if (n == "OnKeyDown")
        OnKeyDown = reader.KeyHandler(p);
    else
        // Not the control's own: a form has no Width, Visible or OnClick in its definition.
        return TComponent::ApplyProperty(p, reader);
    return true;
}

// Fetches the definition from the RCData resources; LoadDefinitionText does the same work for text
// from elsewhere.
void TForm::LoadDefinition(std::string_view resourceName)
{
    const auto bytes = LoadResourceData(resourceName, TResourceType::RCData);
    LoadDefinitionText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), resourceName);
}

// Builds the form from text. The root object must be of this form's own class; its children become
// components owned by the form.
void TForm::LoadDefinitionText(std::string_view text, std::string_view source)
{
    const TDefObject root = ParseFormDefinition(text, source);
    const std::string formClass = DemangledName(typeid(*this));
    if (root.ClassName != formClass)
        DefinitionError(source, root.Line, "the definition is of class " + root.ClassName + ", not " + formClass);
    const TDefReader reader(source, *this);
    Name = root.Name;
    for (const TDefProperty& p : root.Properties)
        if (!ApplyProperty(p, reader))
            reader.Fail(p, "unknown property " + p.Name + " of the form");
    std::set<std::string> names;
    for (const TDefObject& child : root.Children) {
        if (!child.Children.empty())
            DefinitionError(source, child.Children.front().Line, "components cannot hold components");
        // Checked before the component is created, so a refused duplicate is never made.
        if (!names.insert(child.Name).second)
            DefinitionError(source, child.Line, "a second component named " + child.Name);
        TComponent* component = TComponentClassRegistry::Create(child.ClassName, this);
        // A null from the registry means that no kind has this class name; it is checked before
        // the pointer is used.
        if (!component)
            DefinitionError(source, child.Line, "unknown component kind " + child.ClassName);
        component->Name = child.Name;
        for (const TDefProperty& p : child.Properties)
            if (!component->ApplyProperty(p, reader))
                reader.Fail(p, "unknown property " + p.Name + " of " + child.ClassName);
        // Called once per component, after its last property and before the next component is
        // made, so it cannot count on later ones being there.
        component->Loaded();
    }
    MarkDirty();
}

