// The application object with its message loop, and the error report.
#pragma once

#include "platform/Backend.h"
#include "platform/toolkit/Forms.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The one application of a process: a second one while it lives is an error.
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
    // the host's calls (OutlivesRun()).
    void Run();
    // True while a loop that the host drives has not ended: the application
    // must outlive the function that ran it.
    bool OutlivesRun() const;
    bool Terminated() const { return terminated_; }
    void Terminate() { terminated_ = true; }

    // One step of the message loop (ILoop); one that comes while a step runs
    // (a window system's own loop inside a handler's message box, say) is refused.
    void Step(const TEvent& event, std::int64_t nowUs) override;
    std::optional<std::int64_t> NextDeadlineUs() const override;
    bool Ended() const override { return terminated_; }

    // A message box with the kind's icon and OK, titled with Title, showing
    // `text` (Windows-1250); standard error where there is no window system.
    void ShowMessageBox(TMessageKind kind, const std::string& text);
    // Tells a screen reader what just happened and the state the game is in
    // now (both Windows-1250; see IBackend::Announce).
    void Announce(std::string_view saidCp1250, std::string_view stateCp1250);
    // Which commands a host may offer outside the window can act now; a
    // backend that offers the host's part hears of it only when that changed
    // (see IHost::CommandsLive), the others not at all.
    void SetCommandsLive(std::vector<TCommandLive> commands);
    // Hands the host the game's record to keep, and the one it kept, asked
    // once before the first frame (see IHost::KeepRecord); where the backend
    // offers no host's part, nothing is kept and none was.
    void KeepRecord(const TRecordChange& change);
    std::string KeptRecord();
    // Whether the player has a finger alone (see IHost::TouchOnly); false
    // where the backend offers no host's part.
    bool TouchOnly() const;
    // True while a message box is up (a window system's box runs its own loop,
    // which may still deliver timers and input to the game behind it).
    bool ShowingMessageBox() const { return messageBoxes_ > 0; }
    // The error report: the error box, showing the text with a full stop
    // added when it does not end in one.
    void ShowException(const std::exception& error);
    // Runs an event handler; an error escaping it goes to the error report.
    // Every handler the loop runs (a click, a key, a timer, the show event) runs so.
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
    // True while a step is being handled (ILoop).
    bool Stepping() const override { return stepping_; }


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
    // Shows the faults of pictures found unusable since the last report (the
    // main form hands them over), each in an error box.
    void ReportPictureFaults();
    // Gives the pointer the shape for where it is and for the game's state now.
    void UpdatePointerShape();

    std::unique_ptr<IBackend> backend_;
    IHost* host_ = nullptr; // the backend's host's part (IBackend::Host), asked once; nullptr: none
    TForm* mainForm_ = nullptr;
    // The timers of the forms it holds, whose deadlines the loop waits for: handed on to them.
    TTimerList timers_;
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
