// The form's hit-testing and click rules: which control a press lands on or
// reaches, the pointer's shape over it, and the presses, releases and keys it acts on.
#include "platform/toolkit/Forms.h"

#include "platform/toolkit/ComponentKinds.h"
#include "platform/Resources.h"
#include "platform/raster/Text.h"

#include <algorithm>
#include <set>
#include <typeinfo>

bool TForm::ControlActs(const TControl&) const
{
    return true;
}

TPointerShape TForm::PointerShapeAt(int x, int y) const
{
    const TControl* control = ControlAtPos(x, y);
    if (!control || control->Cursor != TCursor::crHandPoint || !ControlActs(*control))
        return TPointerShape::Arrow;
    return TPointerShape::Hand;
}

bool TForm::HasCursors() const
{
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* control = dynamic_cast<const TControl*>(Components(i)); control && control->Cursor != TCursor::crDefault)
            return true;
    return false;
}

TControl* TForm::ControlAtPos(int x, int y) const
{
    for (int i = ComponentCount() - 1; i >= 0; --i) {
        auto* control = dynamic_cast<TControl*>(Components(i));
        if (control && control->Visible && control->Enabled && control->Contains(x, y))
            return control;
    }
    return nullptr;
}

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
        const std::int64_t distance = control->DistanceSquared(x, y);
        if (!nearest || distance < nearestDistance) {
            nearest = control;
            nearestDistance = distance;
        }
    }
    return nearest ? nearest : at;
}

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
    ignoreRelease_ = false;
    // The backend keeps the mouse's events coming until the release.
    pressed_ = ControlToPress(event.X, event.Y, event.Reach);
}

void TForm::MouseUp(const TEvent& event)
{
    if (event.Button != TMouseButton::Left)
        return;
    TControl* pressed = pressed_;
    pressed_ = nullptr;
    if (ignoreRelease_) {
        ignoreRelease_ = false;
        return;
    }
    if (pressed && pressed->Within(event.X, event.Y, event.Reach))
        pressed->Click();
}

void TForm::KeyDown(const TEvent& event)
{
    if (OnKeyDown) {
        const TKeyEvent handler = OnKeyDown; // the handler may replace OnKeyDown while it runs
        handler(this, event.Key, event.Shift, event.Repeat);
    }
}
