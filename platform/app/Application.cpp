// The application object: its forms, showing the main one, and the message
// loop's step (what each event does, then the timer that is due, the
// present, and the pointer's shape).
#include "platform/app/Application.h"

#include "platform/raster/Text.h"

#include <tuple>

TApplication* Application = nullptr;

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
    if (Application)
        throw EInvalidOperation("A second application cannot be made while one lives");
    Application = this;
    ShareTimers(&timers_);
}

TApplication::~TApplication()
{
    // The forms go first: their destructors may still use the timers' registry.
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
    mainForm_ = nullptr;
    if (backend_)
        backend_->DisposeWindow();
    host_ = nullptr;
    backend_.reset();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    if (backend_)
        return;
    backend_ = CreateBackend();
    host_ = backend_->Host();
}

IBackend& TApplication::Backend()
{
    if (!backend_)
        throw EInvalidOperation("The application is not initialised");
    return *backend_;
}

bool TApplication::OutlivesRun() const
{
    return backend_ && attached_ && !terminated_ && backend_->LoopDriver() == TLoopDriver::Host;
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
    // A frame at rest (no timer runs: a crossing has arrived) is what the
    // window shows again when started on the record kept now.
    if (!host_ || NextDeadlineUs())
        return;
    std::vector<TShownPicture> pictures;
    for (const auto& drawing : mainForm_->ShownDrawings(true))
        pictures.push_back(drawing.Shown);
    host_->KeepPicture(pictures);
}

void TApplication::Announce(std::string_view saidCp1250, std::string_view stateCp1250)
{
    if (backend_)
        backend_->Announce(Cp1250ToUtf8(saidCp1250), Cp1250ToUtf8(stateCp1250));
}

void TApplication::SetCommandsLive(std::vector<TCommandLive> commands)
{
    if (!host_ || commands == commandsLive_)
        return;
    commandsLive_ = std::move(commands);
    host_->CommandsLive(commandsLive_);
}

void TApplication::KeepRecord(const TRecordChange& change)
{
    if (host_)
        host_->KeepRecord(change);
}

bool TApplication::TouchOnly() const
{
    return host_ && host_->TouchOnly();
}

std::string TApplication::KeptRecord()
{
    return host_ ? host_->KeptRecord() : std::string();
}

std::pair<int, int> TApplication::ClientPoint(const TEvent& event) const
{
    // The form works in client pixels: a screen pixel lies in the client pixel it is part of.
    const int scale = mainForm_ ? mainForm_->PixelScale() : 1;
    return {FloorDiv(event.X, scale), FloorDiv(event.Y, scale)};
}

void TApplication::FollowDensity(const TScreenDensity& density)
{
    if (!mainForm_)
        return;
    TForm& form = *mainForm_;
    // What is still on its way for this density is drawn from the smaller pictures for now.
    SetPendingPaintedPictures(density.Pending);
    form.SetPixelScale(DensityFactor(density, form.ClientWidth, form.ClientHeight));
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
            // A release may complete a click, whose handler runs under the guard.
            Guard([this, &event, &inClient] {
                if (event.Kind == TEventKind::MouseDown)
                    mainForm_->MouseDown(inClient);
                else
                    mainForm_->MouseUp(inClient);
            });
        }
        break;
    }
    case TEventKind::DensityChanged:
        if (mainForm_) {
            // A change that fails leaves the form and the window at the old factor.
            Guard([this, &event] {
                const int before = mainForm_->PixelScale();
                FollowDensity(event.Density);
                // The same factor told again: its painted pictures may have come in since.
                if (mainForm_->PixelScale() == before)
                    mainForm_->RetryMissingPaintedPictures();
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
            Guard([this, &event] { mainForm_->KeyDown(event); });
        break;
    case TEventKind::Expose:
        if (mainForm_)
            mainForm_->MarkAllDirty();
        break;
    case TEventKind::Close:
        terminated_ = true;
        break;
    }
}

void TApplication::Run()
{
    if (!mainForm_)
        throw EInvalidOperation("The application has no main form");
    Initialize();
    if (!shown_) {
        // The show event comes first, so the first picture is ready before the window is
        // visible; the window's density before both, so that it is drawn for it. The
        // window opens hidden at the factor of its screen's density, which is asked
        // again once the window is open: a window system may tell the window's frame
        // only then, and a frame that leaves no room for that factor lowers it
        // before anything is drawn.
        int opened = 1;
        Guard([this, &opened] {
            opened = DensityFactor(backend_->Density(mainForm_->WindowSpec(1)), mainForm_->ClientWidth,
                                   mainForm_->ClientHeight);
        });
        backend_->OpenWindow(mainForm_->WindowSpec(opened));
        Guard([this] { FollowDensity(backend_->Density(mainForm_->WindowSpec(1))); });
        if (mainForm_->PixelScale() != opened)
            backend_->Rescale(mainForm_->WindowSpec());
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
    if (!attached_) {
        attached_ = true;
        backend_->AttachLoop(*this);
    }
    if (backend_->LoopDriver() == TLoopDriver::Backend && !terminated_)
        backend_->RunLoop();
}

void TApplication::Step(const TEvent& event, std::int64_t nowUs)
{
    // A window system that runs a loop of its own inside a step (a message
    // box, a moved window) may step again from there: that step is refused,
    // here for every backend, so no handler ever runs inside another.
    if (!backend_ || terminated_ || stepping_)
        return;
    stepTimeUs_ = nowUs;
    stepping_ = true;
    timers_.SteppingAt = nowUs;
    struct TDone {
        TApplication& self;
        ~TDone()
        {
            self.stepping_ = false;
            self.timers_.SteppingAt.reset();
        }
    } done{*this};
    StartWaitingTimers(nowUs);
    Dispatch(event);
    if (!terminated_)
        FireDueTimers(nowUs);
    PresentIfNeeded();
    ReportPictureFaults();
    if (!terminated_)
        UpdatePointerShape();
}
