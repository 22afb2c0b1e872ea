// The application object, the message loop's step and the error report.
#include "platform/Forms.h"

#include "platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

TApplication* Application = nullptr;

int DensityFactor(const TScreenDensity& density, int clientWidth, int clientHeight)
{
    // The nearest whole number to dpi / 96 with a half rounding down: ceil(dpi / 96 - 1/2).
    const int twice = 2 * density.DotsPerInch - 96;
    int factor = twice > 0 ? (twice + 191) / 192 : 1;
    const auto fits = [&](int s) {
        return (density.WorkWidth <= 0 || std::int64_t(s) * clientWidth + density.FrameWidth <= density.WorkWidth) &&
               (density.WorkHeight <= 0 || std::int64_t(s) * clientHeight + density.FrameHeight <= density.WorkHeight);
    };
    while (factor > 1 && !fits(factor))
        --factor;
    return factor;
}

namespace {

// Division rounding towards minus infinity: a point left of the client area
// (the mouse captured) stays left of it.
int FloorDiv(int a, int b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

} // namespace

TApplication::TApplication() : TComponent(nullptr)
{
    Application = this;
}

TApplication::~TApplication()
{
    // The forms go first: their destructors may still use the timers' registry.
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
    mainForm_ = nullptr;
    if (backend_)
        backend_->DisposeWindow();
    backend_.reset();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    if (!backend_)
        backend_ = CreateBackend();
}

IBackend& TApplication::Backend()
{
    if (!backend_)
        throw EInvalidOperation("The application is not initialised");
    return *backend_;
}

std::int64_t TApplication::NowUs()
{
    return backend_ ? backend_->NowUs() : 0;
}

void TApplication::AddTimer(TTimer* timer)
{
    timers_.push_back(timer);
}

void TApplication::RemoveTimer(TTimer* timer)
{
    timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end());
}

std::optional<std::int64_t> TApplication::NextDeadlineUs() const
{
    std::optional<std::int64_t> next;
    for (const TTimer* t : timers_)
        if (auto d = t->DeadlineUs(); d && (!next || *d < *next))
            next = d;
    return next;
}

void TApplication::FireDueTimers()
{
    // One timer event per pass, the earliest first; a timer that is late does
    // not catch up with the intervals it missed.
    const std::int64_t now = NowUs();
    TTimer* due = nullptr;
    for (TTimer* t : timers_)
        if (auto d = t->DeadlineUs(); d && *d <= now && (!due || *d < *due->DeadlineUs()))
            due = t;
    if (due)
        Guard([due, now] { due->Fire(now); });
}

void TApplication::RunGuarded(void (*call)(void*), void* handler)
{
    try {
        call(handler);
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(Exception("Unknown error"));
    }
}

void TApplication::PresentIfNeeded()
{
    if (!mainForm_ || !shown_ || !mainForm_->NeedsPaint())
        return;
    mainForm_->MarkPainted();
    Guard([this] { PresentFrame(&IBackend::Present); });
}

void TApplication::PresentFrame(void (IBackend::*present)(const IClientFrame&))
{
    try {
        (backend_.get()->*present)(mainForm_->NextFrame());
    } catch (...) {
        mainForm_->MarkAllDirty();
        throw;
    }
}

void TApplication::Announce(std::string_view saidCp1250, std::string_view stateCp1250)
{
    if (backend_)
        backend_->Announce(Cp1250ToUtf8(saidCp1250), Cp1250ToUtf8(stateCp1250));
}

void TApplication::SetCommandsLive(std::vector<TCommandLive> commands)
{
    if (!backend_ || commands == commandsLive_)
        return;
    commandsLive_ = std::move(commands);
    backend_->CommandsLive(commandsLive_);
}

std::pair<int, int> TApplication::ClientPoint(const TEvent& event) const
{
    // The form works in client pixels: a screen pixel lies in the client pixel it is part of.
    const int scale = mainForm_ ? mainForm_->PixelScale() : 1;
    return {FloorDiv(event.X, scale), FloorDiv(event.Y, scale)};
}

void TApplication::FollowDensity()
{
    if (!mainForm_)
        return;
    const TForm& form = *mainForm_;
    const int factor = DensityFactor(backend_->Density(form.WindowSpec(1)), form.ClientWidth, form.ClientHeight);
    mainForm_->SetPixelScale(factor);
}

void TApplication::UpdatePointerShape()
{
    if (!mainForm_ || !shown_ || !pointer_)
        return;
    // Asked after every step, so the shape follows the game under a still
    // pointer too (a crossing that ends under it); the backend hears only of a change.
    const TPointerShape shape = mainForm_->PointerShapeAt(pointer_->first, pointer_->second);
    if (shape == pointerShape_)
        return;
    pointerShape_ = shape;
    backend_->SetPointerShape(shape);
}

void TApplication::Dispatch(const TEvent& event)
{
    switch (event.Kind) {
    case TEventKind::None:
        break;
    case TEventKind::MouseDown:
    case TEventKind::MouseUp:
    {
        // Presses and releases tell where the pointer is as well as motion does.
        pointer_ = ClientPoint(event);
        if (mainForm_) {
            TEvent inClient = event;
            std::tie(inClient.X, inClient.Y) = *pointer_;
            inClient.Reach = event.Reach / mainForm_->PixelScale();
            if (event.Kind == TEventKind::MouseDown)
                mainForm_->MouseDown(inClient);
            else
                mainForm_->MouseUp(inClient);
        }
        break;
    }
    case TEventKind::DensityChanged:
        if (mainForm_) {
            // A change that fails leaves the form and the window at the old factor.
            Guard([this] {
                const int before = mainForm_->PixelScale();
                FollowDensity();
                try {
                    backend_->Rescale(mainForm_->WindowSpec());
                } catch (...) {
                    mainForm_->SetPixelScale(before);
                    throw;
                }
            });
            mainForm_->MarkAllDirty();
        }
        break;
    case TEventKind::MouseMove:
        // Only the pointer's shape follows it, after the step.
        pointer_ = ClientPoint(event);
        break;
    case TEventKind::KeyDown:
        if (mainForm_)
            mainForm_->KeyDown(event);
        break;
    case TEventKind::Expose:
        if (mainForm_)
            mainForm_->MarkAllDirty();
        break;
    case TEventKind::Close:
        terminated_ = true;
        break;
    }
    if (!terminated_)
        FireDueTimers();
}

void TApplication::Run()
{
    if (!mainForm_)
        throw EInvalidOperation("The application has no main form");
    Initialize();
    if (!shown_) {
        // The show event comes first, so the first picture is ready before the window is
        // visible; the window's density before both, so that it is drawn for it.
        Guard([this] { FollowDensity(); });
        backend_->OpenWindow(mainForm_->WindowSpec());
        if (mainForm_->OnShow) {
            TForm* form = mainForm_;
            Guard([form] {
                const TNotifyEvent handler = form->OnShow;
                handler(form);
            });
        }
        mainForm_->MarkPainted();
        shown_ = true;
        Guard([this] { PresentFrame(&IBackend::RevealWindow); });
        ReportPictureFaults();
        // The pointer is followed only where a control has a shape of its own for it.
        if (mainForm_->HasCursors())
            backend_->SetPointerTracking(true);
    }
    backend_->RunLoop(*this);
}

void TApplication::Step(const TEvent& event)
{
    if (!backend_ || terminated_)
        return;
    Dispatch(event);
    PresentIfNeeded();
    ReportPictureFaults();
    if (!terminated_)
        UpdatePointerShape();
}

void TApplication::ReportPictureFaults()
{
    for (const std::string& fault : TakePictureFaults())
        ShowException(EInvalidGraphic(fault));
}

void TApplication::ShowMessageBox(TMessageKind kind, const std::string& text)
{
    if (backend_)
        backend_->ShowMessageBox(kind, Cp1250ToUtf8(Title), Cp1250ToUtf8(text));
    else
        std::fprintf(stderr, "%s: %s\n", Title.c_str(), text.c_str());
}

void TApplication::ShowException(const std::exception& error)
{
    std::string text = error.what();
    if (text.empty() || text.back() != '.')
        text += '.';
    ShowMessageBox(TMessageKind::Error, text);
}
