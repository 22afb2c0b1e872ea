// Component ownership, image controls and the timer component.
#include "platform/toolkit/Controls.h"

#include "platform/toolkit/ComponentKinds.h"
#include "platform/raster/PixelKernels.h"
#include "platform/raster/Png.h"
#include "platform/Resources.h"

#include <algorithm>

// The kinds a window definition can hold.
const TComponentClass<TImage> kImageClass("TImage");
const TComponentClass<TTimer> kTimerClass("TTimer");

TComponent::TComponent(TComponent* Owner) : owner_(Owner)
{
    // The owner's list holds plain pointers that its destructor deletes, so a component with an
    // owner must come from new unless it is destroyed before that owner.
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    // Each child leaves the list and loses its owner before it is deleted, so its own destructor
    // does not edit this list. The list is read afresh each round, which allows a child's
    // destructor to delete siblings.
    while (!components_.empty()) {
        TComponent* last = components_.back();
        components_.pop_back();
        last->owner_ = nullptr;
        delete last;
    }
    // A component deleted before its owner must take itself off the list, or the owner would
    // delete it a second time.
    if (owner_) {
        auto& list = owner_->components_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

TComponent* TComponent::FindComponent(std::string_view name) const
{
    // Only directly owned components are searched, not those they own in turn. Among equal names
    // the one created first wins.
    for (TComponent* c : components_)
        if (c->Name == name)
            return c;
    return nullptr;
}

TTimerList* TComponent::SharedTimers() const
{
    // The walk begins with this component and goes up the owners, so a nearer list hides one that
    // an outer owner shares.
    for (const TComponent* c = this; c; c = c->owner_)
        if (c->timers_)
            return c->timers_;
    return nullptr;
}

TFormPresentation* TComponent::SharedPresentation() const
{
    for (const TComponent* c = this; c; c = c->owner_)
        if (c->presentation_)
            return c->presentation_;
    return nullptr;
}

bool TComponent::ApplyProperty(const TDefProperty&, const TDefReader&)
{
    return false;
}

void TControl::Click()
{
    if (OnClick) {
        const TNotifyEvent handler = OnClick; // the handler may replace OnClick while it runs
        handler(this);
    }
}

void TControl::PaintRect(const TRect&, TColor*, std::ptrdiff_t, int) const {}

void TControl::CollectDamage(TRegion&, int) {}

TRect TControl::PaintedArea(int) const
{
    return {};
}

bool TControl::PaintsOpaque() const
{
    return false;
}

void TControl::Invalidate()
{
    // The flag says only that something changed; CollectDamage works out where. Without a shared
    // presentation there is nothing to mark.
    if (TFormPresentation* look = SharedPresentation())
        look->Changed = true;
}

bool TControl::ApplyProperty(const TDefProperty& p, const TDefReader& reader)
{
    const std::string& n = p.Name;
    if (n == "Left")
        Left = reader.Integer(p, -TDefReader::kCoordinate, TDefReader::kCoordinate);
    else if (n == "Top")
        Top = reader.Integer(p, -TDefReader::kCoordinate, TDefReader::kCoordinate);
    else if (n == "Width")
        Width = reader.Integer(p, 0, 8192);
    else if (n == "Height")
        Height = reader.Integer(p, 0, 8192);
    else if (n == "Visible")
        Visible = reader.Boolean(p);
    else if (n == "Enabled")
        Enabled = reader.Boolean(p);
    else if (n == "Cursor") {
        static const std::pair<const char*, TCursor> cursors[] = {{"crDefault", TCursor::crDefault},
                                                                   {"crArrow", TCursor::crArrow},
                                                                   {"crHandPoint", TCursor::crHandPoint}};
        Cursor = reader.Named(p, cursors, "cursor");
    } else if (n == "OnClick")
        OnClick = reader.Handler(p);
    else
        return TComponent::ApplyProperty(p, reader);
    return true;
}

TImage::TImage(TComponent* Owner) : TControl(Owner)
{
    // The callback holds this object's address, so an image must stay where it was constructed. It
    // only marks the change; fitting the control to the picture is left to PictureChanged.
    picture_.OnChange = [this] { Invalidate(); };
}

TCanvas* TImage::Canvas()
{
    // The size is taken from the control once, while the picture is empty. Changing Width or
    // Height later does not resize the picture here.
    if (picture_.Empty()) {
        const TFormPresentation* look = SharedPresentation();
        picture_.SetSize(Width, Height, look ? look->PixelScale : 1);
        Invalidate();
    }
    return picture_.Canvas();
}

void TImage::PictureChanged()
{
    // An empty picture leaves the control's size alone, so an AutoSize image without one keeps the
    // bounds it was given.
    if (AutoSize && !picture_.Empty()) {
        Width = picture_.Width();
        Height = picture_.Height();
    }
    Invalidate();
}

void TImage::PaintRect(const TRect& part, TColor* out, std::ptrdiff_t stride, int scale) const
{
    if (!Visible || picture_.Empty())
        return;
    const TPixels& src = picture_.PixelsAt(scale);
    const int left = Left * scale, top = Top * scale;
    // All of this is in screen pixels. At scale 2 with Left 10 and source pixels 100 wide, the
    // image spans 20 to 120; a part from 30 to 60 clips to 30 to 60, so drawing starts at column 0
    // of `out` and column 10 of the source.
    const TRect r = part.Clipped({left, top, left + src.Width(), top + src.Height()});
    if (r.Empty())
        return;
    TColor* dst = out + std::ptrdiff_t(r.Top - part.Top) * stride + (r.Left - part.Left);
    if (!Transparent) {
        CopyBlock(dst, std::size_t(stride), src.Row(r.Top - top) + (r.Left - left), std::size_t(src.Stride()),
                  std::size_t(r.Width()), std::size_t(r.Height()));
        return;
    }
    for (int y = r.Top; y < r.Bottom; ++y, dst += stride)
        picture_.CopyRowAt(scale, y - top, r.Left - left, r.Right - left, dst);
}

TImage::TLook TImage::Look(int scale) const
{
    // Hidden and empty images share the default look, so moving one while it is hidden compares as
    // equal and adds no damage.
    if (!Visible || picture_.Empty())
        return {};
    // The picture's own size, which is what it covers whatever the control's size.
    return {true, TRect{0, 0, picture_.Width(), picture_.Height()}.Scaled(scale, Left, Top), Transparent,
            picture_.Version()};
}

void TImage::CollectDamage(TRegion& damage, int scale)
{
    const TLook now = Look(scale);
    TCanvas* canvas = picture_.ExistingCanvas() ? picture_.Canvas() : nullptr;
    // The canvas's damage is taken even when the look changed. The whole area is added in that
    // case, and what stayed behind would be reported again next time.
    TRegion drawn = canvas ? canvas->TakeDamage() : TRegion();
    // A 50 pixel wide picture moved from Left 10 to Left 30 at scale 1 adds 10 to 60, to uncover
    // what was behind it, and 30 to 80. The first call compares with a default look, so a visible
    // image adds its whole area.
    if (now != shown_) {
        damage.Add(shown_.Area);
        damage.Add(now.Area);
    } else if (now.Shown) {
        // A canvas pixel is a client pixel, whatever scale the picture is held at.
        for (const TRect& r : drawn.Rects())
            damage.Add(r.Scaled(scale, Left, Top).Clipped(now.Area));
    }
    shown_ = now;
}

bool TImage::ApplyProperty(const TDefProperty& p, const TDefReader& reader)
{
    const std::string& n = p.Name;
    if (n == "AutoSize")
        AutoSize = reader.Boolean(p);
    else if (n == "Transparent")
        Transparent = reader.Boolean(p);
    else if (n == "Picture") {
        // The picture is a bitmap resource of its own, named here.
        const std::string& name = reader.String(p);
        // A picture whose size can be found is assigned as pending, with only its name and size. A
        // name that exists as RCData, or has no known size, is loaded and decoded at once. An
        // Exception on either way becomes a definition error at the property's line.
        try {
            const auto size = FindResourceData(name, TResourceType::RCData) ? std::nullopt : FindPictureSize(name);
            if (size) {
                picture_.Assign(PendingPicture(name, TResourceType::RCData, *size));
            } else {
                const auto bytes = LoadResourceData(name, TResourceType::RCData);
                picture_.Assign(
                    std::make_shared<const TPictureData>(DecodePicture(bytes, name), UpperCaseName(name)));
            }
        } catch (const Exception& e) {
            reader.Fail(p, e.what());
        }
    } else
        return TControl::ApplyProperty(p, reader);
    return true;
}

// The list is looked up only here, so an owner must share it before the timer is made. The list
// must also outlive the timer, whose destructor removes itself from it.
TTimer::TTimer(TComponent* Owner) : TComponent(Owner), list_(SharedTimers())
{
    if (list_)
        list_->Timers.push_back(this);
}

TTimer::~TTimer()
{
    if (list_)
        std::erase(list_->Timers, this);
}

bool TTimer::ApplyProperty(const TDefProperty& p, const TDefReader& reader)
{
    const std::string& n = p.Name;
    if (n == "Enabled")
        SetEnabled(reader.Boolean(p));
    else if (n == "Interval")
        SetInterval(std::uint32_t(reader.Integer(p, 0, 0x7FFFFFFF)));
    else if (n == "OnTimer")
        SetOnTimer(reader.Handler(p));
    else
        return TComponent::ApplyProperty(p, reader);
    return true;
}

void TTimer::SetEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    Update();
}

void TTimer::SetInterval(std::uint32_t value)
{
    if (value == interval_)
        return;
    interval_ = value;
    Update();
}

void TTimer::SetOnTimer(TNotifyEvent handler)
{
    // There is no test for an equal handler, unlike the other setters, so every assignment starts
    // a fresh interval.
    onTimer_ = std::move(handler);
    Update();
}

void TTimer::Update()
{
    // Both states are cleared first, so a timer that fails one of the conditions below is neither
    // due nor waiting, and a running interval is dropped.
    deadline_.reset();
    waiting_ = false;
    if (!enabled_ || interval_ == 0 || !onTimer_ || !list_)
        return;
    // During a step at 5,000,000 us, an Interval of 1000 gives a deadline of 6,000,000 us.
    if (list_->SteppingAt)
        deadline_ = *list_->SteppingAt + IntervalUs();
    else
        waiting_ = true;
}

void TTimer::Start(std::int64_t nowUs)
{
    // Calling this on a timer that is already running leaves its deadline untouched.
    if (!waiting_)
        return;
    waiting_ = false;
    deadline_ = nowUs + IntervalUs();
}

void TTimer::Fire(std::int64_t nowUs)
{
    if (!deadline_ || *deadline_ > nowUs)
        return;
    // The deadline is set before the handler runs, so a handler that disables the timer or changes
    // its interval has the last word. It counts from `nowUs`, not from the missed deadline: due at
    // 1,000,000 us but fired at 1,300,000, a one-second timer is next due at 2,300,000, with no
    // burst to catch up.
    deadline_ = nowUs + IntervalUs();
    const TNotifyEvent handler = onTimer_; // the handler may install another one while it runs
    handler(this);
}
