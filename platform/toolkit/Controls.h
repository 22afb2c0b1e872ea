// Components: TComponent with its owned list, TControl, the image control TImage and TTimer.
#pragma once

#include "platform/raster/Graphics.h"
#include "platform/System.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TControl;
class TTimer;
class TDefReader;
struct TDefProperty;

// The timers a loop runs, and the time of the step it is handling: the loop
// hands its list to the components it holds (TComponent::ShareTimers), and
// each timer made among them joins it until it is destroyed.
struct TTimerList {
    std::vector<TTimer*> Timers;            // in the order they were made
    std::optional<std::int64_t> SteppingAt; // the time of the step being handled; none outside a step
};

// What a form shares with the components it holds (TComponent::SharePresentation):
// whether its look changed since it was last presented, and the screen
// pixels per client pixel it is shown at.
struct TFormPresentation {
    bool Changed = true;
    int PixelScale = 1;
};

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* Owner);
    // Releases the owned components, the latest created first.
    ~TComponent() override;

    std::string Name;
    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return int(components_.size()); }
    TComponent* Components(int index) const { return components_.at(std::size_t(index)); }
    TComponent* FindComponent(std::string_view name) const;

    // The component as a control, or none: asked for every component of a
    // form at every frame, where a dynamic_cast would cost a type search each.
    virtual TControl* AsControl() { return nullptr; }

    // Reads one property of the window definition; false when this kind has
    // no property of that name. A kind reads its own and hands the rest to its base.
    virtual bool ApplyProperty(const TDefProperty& p, const TDefReader& reader);
    // Called once the window definition has given all of the component's properties.
    virtual void Loaded() {}

protected:
    // Hands this component and those it holds what they find through their
    // owners: the loop its timer list, a form its presentation.
    void ShareTimers(TTimerList* timers) { timers_ = timers; }
    void SharePresentation(TFormPresentation* presentation) { presentation_ = presentation; }
    // The nearest handed over to this component or to one of its owners; none when nothing was.
    TTimerList* SharedTimers() const;
    TFormPresentation* SharedPresentation() const;

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
    TTimerList* timers_ = nullptr;
    TFormPresentation* presentation_ = nullptr;
};

// The pointer's shape over a control, as the window definition names it.
// crDefault is the arrow.
enum class TCursor { crDefault, crArrow, crHandPoint };

class TControl : public TComponent {
public:
    using TComponent::TComponent;

    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Visible = true;
    bool Enabled = true;
    // The pointer over the control while a click on it would act (TForm::ControlActs).
    TCursor Cursor = TCursor::crDefault;
    TNotifyEvent OnClick;

    TControl* AsControl() override { return this; }
    bool Contains(int x, int y) const { return x >= Left && y >= Top && x < Left + Width && y < Top + Height; }
    // The square of the distance from the point to the nearest pixel of the control's rectangle (0 inside it).
    std::int64_t DistanceSquared(int x, int y) const
    {
        const std::int64_t dx = x < Left ? Left - x : x >= Left + Width ? x - (Left + Width - 1) : 0;
        const std::int64_t dy = y < Top ? Top - y : y >= Top + Height ? y - (Top + Height - 1) : 0;
        return dx * dx + dy * dy;
    }
    // Whether the point is no further than `reach` pixels from the control's rectangle (Contains for 0).
    bool Within(int x, int y, int reach) const
    {
        return DistanceSquared(x, y) <= std::int64_t(reach) * reach && Width > 0 && Height > 0;
    }
    virtual void Click();
    // Draws the control's part of the rectangle `part` of the window's client
    // area at `scale` screen pixels per client pixel (in screen pixels), `out`
    // receiving the rectangle's top-left pixel and each row `stride` pixels
    // after the one above; a control without a picture draws nothing.
    virtual void PaintRect(const TRect& part, TColor* out, std::ptrdiff_t stride, int scale) const;
    // Adds to `damage` the screen pixels (at `scale`) where the control may
    // look otherwise than when it was last asked, and forgets them; a control
    // without a picture adds none.
    virtual void CollectDamage(TRegion& damage, int scale);
    // The screen pixels (at `scale`) that PaintRect may draw on; none for a
    // control without a picture. Opaque: it draws every one of them.
    virtual TRect PaintedArea(int scale) const;
    virtual bool PaintsOpaque() const;
    void Invalidate();

    // Left, Top, Width, Height, Visible, Enabled, Cursor, OnClick.
    bool ApplyProperty(const TDefProperty& p, const TDefReader& reader) override;
};

// An image control: clickable over its whole rectangle. Its canvas is backed by
// a picture of the control's size, created white the first time it is asked for.
class TImage : public TControl {
public:
    explicit TImage(TComponent* Owner);

    TBitmap& Picture() { return picture_; }
    const TBitmap& Picture() const { return picture_; }
    TCanvas* Canvas();
    bool AutoSize = false;
    bool Transparent = false;

    // After the picture was filled: sizes the control to it when AutoSize is set.
    void PictureChanged();
    void PaintRect(const TRect& part, TColor* out, std::ptrdiff_t stride, int scale) const override;
    // Where it was and is now when it moved, was shown or hidden, or holds
    // another picture; else what its canvas painted.
    void CollectDamage(TRegion& damage, int scale) override;
    TRect PaintedArea(int scale) const override { return Look(scale).Area; }
    bool PaintsOpaque() const override { return !Transparent; }
    // Holds the picture drawn on through the canvas at `scale` screen pixels per canvas pixel.
    void SetPixelScale(int scale) { picture_.SetPixelScale(scale); }

    // AutoSize, Transparent, Picture (a picture resource named by the
    // property), and the control's own.
    bool ApplyProperty(const TDefProperty& p, const TDefReader& reader) override;
    void Loaded() override { PictureChanged(); }

private:
    // How the control was shown when its damage was last taken.
    struct TLook {
        bool Shown = false;
        TRect Area; // in screen pixels
        bool Transparent = false;
        std::uint64_t Version = 0;
        bool operator==(const TLook&) const = default;
    };
    TLook Look(int scale) const;

    TBitmap picture_;
    TLook shown_;
};

// The timer component. It raises OnTimer from the message loop once per
// Interval while it is on, has a non-zero interval and has a handler. Switching
// it off and on, or giving it a new interval or handler, starts a fresh
// interval; setting a property to the value it has does nothing.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* Owner);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    std::uint32_t Interval() const { return interval_; }
    void SetInterval(std::uint32_t value);
    const TNotifyEvent& OnTimer() const { return onTimer_; }
    // The loop's list it joined, found through its owners when it was made; none: it never fires.
    const TTimerList* List() const { return list_; }
    void SetOnTimer(TNotifyEvent handler);

    // Enabled, Interval, OnTimer.
    bool ApplyProperty(const TDefProperty& p, const TDefReader& reader) override;

    // The loop's side: when the next event is due on the loop's microsecond
    // clock, and raising it at `nowUs`. The next one is due a whole Interval
    // after the handler's start. A timer started during a step counts from
    // that step's time; one started outside a step (before the loop, or
    // between a test's steps) is waiting and counts from the next step's
    // (Start), which the loop makes at once.
    std::optional<std::int64_t> DeadlineUs() const { return deadline_; }
    bool Waiting() const { return waiting_; }
    void Start(std::int64_t nowUs);
    void Fire(std::int64_t nowUs);

private:
    void Update();
    std::int64_t IntervalUs() const { return std::int64_t(interval_) * 1000; }

    TTimerList* list_;
    bool enabled_ = true;
    std::uint32_t interval_ = 1000;
    TNotifyEvent onTimer_;
    std::optional<std::int64_t> deadline_;
    bool waiting_ = false;
};
