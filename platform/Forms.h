// The form, the application object with its message loop, and the error report.
#pragma once

#include "platform/Backend.h"
#include "platform/Controls.h"
#include "platform/FormDefinition.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class TFormPicture;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum class TPosition { poDesigned, poDesktopCenter, poScreenCenter };

class TForm : public TControl {
public:
    explicit TForm(TComponent* Owner);
    ~TForm() override;

    // Window settings, as the definition gives them.
    std::string Caption; // Windows-1250
    int ClientWidth = 0;
    int ClientHeight = 0;
    TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;
    bool BorderSystemMenu = true;
    bool BorderMinimize = true;
    bool BorderMaximize = true;
    TPosition Position = TPosition::poDesigned;
    TColor Color = clBtnFace;
    std::string FontName = "Tahoma";
    int FontHeight = -11;
    bool AlphaBlend = false;
    int AlphaBlendValue = 255;
    bool TransparentColor = false;
    TColor TransparentColorValue = clBtnFace;
    int PixelsPerInch = 96;
    int TextHeight = 13;
    std::string Icon; // name of the icon resource
    TNotifyEvent OnShow;
    TKeyEvent OnKeyDown;

    // The handler of the given name, for the definition's event properties;
    // empty when the form has none of that name.
    virtual TNotifyEvent MethodAddress(std::string_view name);
    // The key handler of the given name, likewise.
    virtual TKeyEvent KeyMethodAddress(std::string_view name);

    // Builds the form's settings and components from a window definition resource.
    void LoadDefinition(std::string_view resourceName);
    void LoadDefinitionText(std::string_view text, std::string_view source);

    // Screen pixels per client pixel: the form's client area, its controls and
    // their canvases are shown at this many times their size; everything
    // else about the form stays in client pixels.
    int PixelScale() const { return pixelScale_; }
    void SetPixelScale(int scale);
    // Draws every picture again at the same scale where a painted picture was
    // missing when it was drawn, which may have come in since.
    void LookAgainForPaintedPictures();

    // The topmost visible control at a client point (the latest created wins).
    TControl* ControlAtPos(int x, int y) const;
    // The control a press at a client point goes to: the one there, or for a
    // finger's press (reach > 0) that lands on none with a click, the
    // clickable one nearest to it within `reach` pixels.
    TControl* ControlToPress(int x, int y, int reach) const;
    // Composes the whole client area into `client`: the form's colour, then
    // each control in creation order.
    void PaintClient(TPixels& client) const;
    bool NeedsPaint() const { return dirty_; }
    // The frame to present now: its damage is what changed since the last
    // frame was made (everything for the first), which is then forgotten.
    TFormPicture NextFrame();
    // The screen pixels that may differ from the last frame made, forgotten now.
    TRegion TakeDamage();
    void MarkPainted() { dirty_ = false; }
    void MarkDirty() { dirty_ = true; }
    // The whole client area must be presented again (an exposure, a new size).
    void MarkAllDirty()
    {
        dirty_ = true;
        wholeDamaged_ = true;
    }

    // Mouse input in client pixels, with the click rules applied here.
    void MouseDown(const TEvent& event);
    void MouseUp(const TEvent& event);
    // A key press, to OnKeyDown.
    void KeyDown(const TEvent& event);

    // Whether a click on `control` would act now; a control's Cursor shows
    // only while it does. Every control acts unless the form says otherwise.
    virtual bool ControlActs(const TControl& control) const;
    // The pointer's shape at a client point: the Cursor of the topmost control
    // there while it acts, else the arrow.
    TPointerShape PointerShapeAt(int x, int y) const;
    // Whether any control has a Cursor of its own, so that the pointer must be followed.
    bool HasCursors() const;

    // The window's settings, its client size in screen pixels at `scale` (the form's own when 0).
    TWindowSpec WindowSpec(int scale = 0) const;

    // The form's settings in its window definition.
    bool ApplyProperty(const TDefProperty& p, const TDefReader& reader) override;

private:
    bool dirty_ = true;
    bool wholeDamaged_ = true;
    // The controls that were shown when the last frame was made, in order.
    std::vector<const TControl*> shownControls_;
    int pixelScale_ = 1;
    TControl* pressed_ = nullptr;
    bool ignoreRelease_ = false;
};

// The client area of a form as it is at this moment, composed in screen
// pixels: the form's colour, then each control in creation order; and the
// damage it is handed over with.
class TFormPicture final : public IClientFrame {
public:
    TFormPicture(const TForm& form, TRegion damage);
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    const std::vector<TRect>& Damage() const override { return damage_.Rects(); }
    void ComposeRect(const TRect& rect, TColor* out, std::ptrdiff_t stride) const override;

private:
    int width_;
    int height_;
    int scale_;
    TColor color_;
    // The controls that draw, with where.
    struct TPainter {
        const TControl* Control;
        TRect Area;
        bool Opaque;
    };
    std::vector<TPainter> controls_;
    TRegion damage_;
};

class TApplication : public TComponent, public ILoop {
public:
    TApplication();
    ~TApplication() override;

    std::string Title = "Zarno";

    // Opens the connection to the window system.
    void Initialize();

    // Creates a form; the first one created becomes the main form once its
    // constructor has finished.
    template <class F>
    void CreateForm(F*& reference)
    {
        reference = nullptr;
        F* form = new F(this);
        reference = form;
        if (!mainForm_)
            mainForm_ = form;
    }

    TForm* MainForm() const { return mainForm_; }

    // Shows the main form (its show event first) and hands the loop to the
    // backend. Returns when the window is closed, or at once where the host
    // drives the loop (TLoopDriver::Host): the application then lives on for
    // the host's calls (LivesOn()).
    void Run();
    // True while a loop that the host drives has not ended: the application
    // must outlive the function that ran it.
    bool LivesOn() const;
    bool Terminated() const { return terminated_; }
    void Terminate() { terminated_ = true; }

    // One step of the message loop (ILoop).
    void Step(const TEvent& event, std::int64_t nowUs) override;
    std::optional<std::int64_t> NextDeadlineUs() const override;
    bool Ended() const override { return terminated_; }

    // A message box with the kind's icon and OK, titled with Title, showing
    // `text` (Windows-1250); standard error where there is no window system.
    void ShowMessageBox(TMessageKind kind, const std::string& text);
    // Tells a screen reader what just happened and the state the game is in
    // now (both Windows-1250; see IBackend::Announce).
    void Announce(std::string_view saidCp1250, std::string_view stateCp1250);
    // Which commands a host may offer outside the window can act now; the
    // backend hears of it only when that changed (see IBackend::CommandsLive).
    void SetCommandsLive(std::vector<TCommandLive> commands);
    // Hands the host the game's record to keep, and the one it kept, asked
    // once before the first frame (see IBackend::KeepRecord).
    void KeepRecord(std::string_view record);
    std::string KeptRecord();
    // True while a message box is up (a window system's box runs its own loop,
    // which may still deliver timers and input to the game behind it).
    bool ShowingMessageBox() const { return messageBoxes_ > 0; }
    // The error report: the error box, showing the text with a full stop
    // added when it does not end in one.
    void ShowException(const std::exception& error);
    // Runs an event handler; an error escaping it goes to the error report.
    template <class F>
    void Guard(F&& handler)
    {
        // The catching is done once, out of line, for every handler: each
        // handler adds only its call.
        RunGuarded([](void* h) { (*static_cast<std::remove_reference_t<F>*>(h))(); }, &handler);
    }
    void RunGuarded(void (*call)(void*), void* handler);

    IBackend& Backend();
    // The time of the step being handled (or of the last one), on the
    // backend's clock as its steps tell it: microseconds, and whole
    // milliseconds rounded down; none before the first step.
    std::optional<std::int64_t> StepTimeUs() const { return stepTimeUs_; }
    std::int64_t StepTimeMs() const { return stepTimeUs_.value_or(0) / 1000; }
    // True while a step is being handled.
    bool Stepping() const { return stepping_; }

    // The timers whose deadlines the loop waits for.
    void AddTimer(TTimer* timer);
    void RemoveTimer(TTimer* timer);

private:
    void Dispatch(const TEvent& event);
    // Follows the screen's density: the factor and the form's scale.
    void FollowDensity(const TScreenDensity& density);
    // A mouse event's point in the form's client pixels.
    std::pair<int, int> ClientPoint(const TEvent& event) const;
    // Timers started outside a step start at this step's time.
    void StartWaitingTimers(std::int64_t nowUs);
    void FireDueTimers(std::int64_t nowUs);
    void PresentIfNeeded();
    // Hands the main form's next frame to `present` (Present or RevealWindow).
    // A frame the window could not take leaves the whole client area damaged,
    // so that the next present shows what this one missed.
    void PresentFrame(void (IBackend::*present)(const IClientFrame&));
    // Shows the faults of pictures found unusable since the last report, each in an error box.
    void ReportPictureFaults();
    // Gives the pointer the shape for where it is and for the game's state now.
    void UpdatePointerShape();

    std::unique_ptr<IBackend> backend_;
    TForm* mainForm_ = nullptr;
    std::vector<TTimer*> timers_;
    std::optional<std::int64_t> stepTimeUs_;
    bool stepping_ = false;
    bool attached_ = false; // the backend has the loop
    bool shown_ = false;
    bool terminated_ = false;
    std::optional<std::pair<int, int>> pointer_; // where the pointer was last seen over the client area
    TPointerShape pointerShape_ = TPointerShape::Arrow;
    std::vector<TCommandLive> commandsLive_;
    int messageBoxes_ = 0;
};

// The one application object, set while a TApplication exists.
extern TApplication* Application;

// The first component of class T among the main window's components, in their
// order; nullptr when there is no main window or no such component.
template <class T>
T* FirstOfMainForm()
{
    TForm* form = Application ? Application->MainForm() : nullptr;
    if (!form)
        return nullptr;
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* found = dynamic_cast<T*>(form->Components(i)))
            return found;
    return nullptr;
}
