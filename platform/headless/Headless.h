// The headless backend: a complete window stand-in with a virtual clock, for
// tests. The test is the host of the loop (TLoopDriver::Host): each injected
// event or advance of the clock steps it; it has no screen, no real input and
// no waiting in real time.
//
// What it does with each call of the seam, and what it does not: the table
// in platform/Backend.h.
#pragma once

#include "platform/Backend.h"

#include <functional>
#include <string>
#include <vector>

struct TRecordedMessageBox {
    std::string Title;
    std::string Text;
    TMessageKind Kind = TMessageKind::Error;
};

class THeadlessBackend : public IBackend, public IHost {
public:
    THeadlessBackend();
    ~THeadlessBackend() override;
    THeadlessBackend(const THeadlessBackend&) = delete;
    THeadlessBackend& operator=(const THeadlessBackend&) = delete;
    TScreenDensity Density(const TWindowSpec&) override { return density_; }
    void OpenWindow(const TWindowSpec& spec) override;
    void Rescale(const TWindowSpec& spec) override;
    void RevealWindow(const IClientFrame& client) override;
    void Present(const IClientFrame& client) override;
    // The clock that the test moves on.
    std::int64_t NowUs() const { return now_; }
    TLoopDriver LoopDriver() const override { return TLoopDriver::Host; }
    void AttachLoop(ILoop& loop) override;
    void RunLoop() override;
    void SetPointerTracking(bool on) override { tracking_ = on; }
    void SetPointerShape(TPointerShape shape) override
    {
        shape_ = shape;
        ++shapeChanges_;
    }
    void ShowMessageBox(TMessageKind kind, std::string_view titleUtf8, std::string_view textUtf8) override;
    // The host's part: the test keeps the record and sees the commands, as a
    // page would; none where the test starts it as a desktop's (SetHeadlessHostless).
    IHost* Host() override
    {
        ++hostAsks_;
        return hostless_ ? nullptr : this;
    }
    // How many times the host's part was asked for.
    int HostAsks() const { return hostAsks_; }
    bool TouchOnly() override { return touchOnly_; }
    void SetTouchOnly(bool on) { touchOnly_ = on; }
    void CommandsLive(const std::vector<TCommandLive>& commands) override { commandsLive_ = commands; }
    void KeepRecord(const TRecordChange& change) override;
    std::string KeptRecord() override { return startKept_; }
    void KeepPicture(const std::vector<TShownPicture>& pictures) override { keptPicture_ = pictures; }
    // The pictures of the last frame presented at rest (KeepPicture).
    const std::vector<TShownPicture>& KeptPicture() const { return keptPicture_; }
    void Announce(std::string_view saidUtf8, std::string_view stateUtf8) override
    {
        said_.emplace_back(saidUtf8);
        state_ = stateUtf8;
    }
    void DisposeWindow() override
    {
        created_ = false;
        loop_ = nullptr;
    }

    // What the window shows.
    bool Created() const { return created_; }
    bool Visible() const { return visible_; }
    const TWindowSpec& Spec() const { return spec_; }
    int RescaleCount() const { return rescales_; }
    const TPixels& Screen() const { return screen_; }
    int PresentCount() const { return presents_; }
    // The rectangles the last frame presented (or revealed) was damaged in.
    const std::vector<TRect>& LastDamage() const { return damage_; }
    // The raster the window showed when it first became visible.
    const TPixels& FirstFrame() const { return firstFrame_; }
    bool Captured() const { return captured_; }
    bool PointerTracking() const { return tracking_; }
    TPointerShape PointerShape() const { return shape_; }
    int PointerShapeChanges() const { return shapeChanges_; }
    const std::vector<TRecordedMessageBox>& MessageBoxes() const { return boxes_; }
    // Everything announced for a screen reader, in order, and the state last described.
    const std::vector<std::string>& Said() const { return said_; }
    const std::string& DescribedState() const { return state_; }
    void ClearSaid() { said_.clear(); }
    // The commands offered outside the window as last told, and whether each can act.
    const std::vector<TCommandLive>& CommandsLiveShown() const { return commandsLive_; }
    void ClearMessageBoxes() { boxes_.clear(); }
    // The record the game last handed over to keep (KeepRecord).
    std::string Kept() const;
    // Run while each message box is up, before it is answered: what a test
    // does there reaches the game as a window system's box lets it through.
    void WhileBoxUp(std::function<void()> act) { whileBoxUp_ = std::move(act); }

    // Input, each a step of the loop, handled before returning; an error when the loop is not running.
    void Press(int x, int y, bool doubleClick = false, TMouseButton button = TMouseButton::Left);
    void Release(int x, int y, TMouseButton button = TMouseButton::Left);
    void Click(int x, int y);
    void DoubleClick(int x, int y); // press, release, the second press (a double click), release
    void Tap(int x, int y, int reach); // a finger's press and release, which may miss a zone by `reach` pixels
    // The pointer comes to (x, y); a window system reports it only while tracking is on, and so does this.
    void MoveTo(int x, int y);
    // A key press (a code of Vk), or its automatic repeat.
    void Key(int key, bool repeat = false) { Chord(key, 0, repeat); }
    // A key pressed with modifier keys held (ssCtrl, ssShift, ssAlt), or its automatic repeat.
    void Chord(int key, TShiftState shift, bool repeat = false);
    void Close();
    // The window moves to a screen of this density: a step of the loop, as a window system reports it.
    void ChangeDensity(const TScreenDensity& density);
    // The window system's next resize, or next present, fails with EOutOfResources(why), as
    // one that cannot make a surface of the new size does.
    void FailNextRescale(std::string why) { rescaleFault_ = std::move(why); }
    void FailNextPresent(std::string why) { presentFault_ = std::move(why); }
    // Moves the clock on by `ms` milliseconds (or `us` microseconds), stepping
    // the loop at every timer deadline on the way, each at its own time.
    void Advance(std::int64_t ms) { AdvanceUs(ms * 1000); }
    void AdvanceUs(std::int64_t us);

private:
    void Deliver(const TEvent& event);
    // Composes the frame's damage into the screen.
    void Show(const IClientFrame& client);

    TWindowSpec spec_;
    TScreenDensity density_;
    int rescales_ = 0;
    bool created_ = false;
    bool visible_ = false;
    bool captured_ = false;
    bool tracking_ = false;
    TPointerShape shape_ = TPointerShape::Arrow;
    int shapeChanges_ = 0;
    TPixels screen_;
    TPixels firstFrame_;
    std::vector<TRect> damage_;
    int presents_ = 0;
    std::int64_t now_ = 0;
    ILoop* loop_ = nullptr;
    std::vector<TRecordedMessageBox> boxes_;
    std::vector<std::string> said_;
    std::string state_;
    std::vector<TCommandLive> commandsLive_;
    // The record kept: its head and its moves' words, as a page keeps them.
    std::string keptHead_;
    std::vector<std::string> keptMoves_;
    std::string startKept_;
    bool touchOnly_ = false;
    std::vector<TShownPicture> keptPicture_;
    bool hostless_ = false;
    int hostAsks_ = 0;
    std::function<void()> whileBoxUp_;
    std::string rescaleFault_;
    std::string presentFault_;
};

// The backend of the running application, when it is the headless one.
THeadlessBackend& Headless();
// The density of the screen that headless backends made from now on report (96 dots per inch unless set).
void SetHeadlessDensity(const TScreenDensity& density);
// The record the next headless backend made says its host kept (as a page's
// tab keeps one across a reload); taken by that backend, none after it.
void SetHeadlessKeptRecord(std::string record);
// The next headless backend made offers no host's part, as a desktop's
// window offers none; taken by that backend, offered again after it.
void SetHeadlessHostless();
