// The headless backend: a complete window stand-in with a virtual clock, for tests.
//
// Implements: the window settings as given, presenting (the last client
// raster is kept), a clock that only moves when the test advances it, injected
// presses, releases, clicks and double clicks at client coordinates, capture
// tracking, and the error boxes it would show (recorded, answered at once).
// Does not implement: a screen, real input, or waiting in real time.
#pragma once

#include "platform/Backend.h"

#include <deque>
#include <string>
#include <vector>

struct TRecordedMessageBox {
    std::string Title;
    std::string Text;
};

class THeadlessBackend : public IBackend {
public:
    void CreateWindow(const TWindowSpec& spec) override;
    void ShowWindow(const IClientPicture& client) override;
    void Present(const IClientPicture& client) override;
    std::int64_t NowMs() override { return now_; }
    TEvent WaitEvent(std::optional<std::int64_t> deadlineMs) override;
    void SetCapture(bool on) override { captured_ = on; }
    void ShowError(std::string_view titleUtf8, std::string_view textUtf8) override;
    void DestroyWindow() override { created_ = false; }

    // What the window shows.
    bool Created() const { return created_; }
    bool Visible() const { return visible_; }
    const TWindowSpec& Spec() const { return spec_; }
    const TPixels& Screen() const { return screen_; }
    int PresentCount() const { return presents_; }
    // The raster the window showed when it first became visible.
    const TPixels& FirstFrame() const { return firstFrame_; }
    bool Captured() const { return captured_; }
    const std::vector<TRecordedMessageBox>& MessageBoxes() const { return boxes_; }
    void ClearMessageBoxes() { boxes_.clear(); }

    // Input, delivered through the application's message loop before returning.
    void Press(int x, int y, bool doubleClick = false, TMouseButton button = TMouseButton::Left);
    void Release(int x, int y, TMouseButton button = TMouseButton::Left);
    void Click(int x, int y);
    void DoubleClick(int x, int y); // press, release, the second press (a double click), release
    void Close();
    // Moves the clock on by `ms`, delivering every timer event that falls due on the way.
    void Advance(std::int64_t ms);

private:
    void Deliver(TEvent event);

    TWindowSpec spec_;
    bool created_ = false;
    bool visible_ = false;
    bool captured_ = false;
    TPixels screen_;
    TPixels firstFrame_;
    int presents_ = 0;
    std::int64_t now_ = 0;
    std::int64_t target_ = 0;
    std::deque<TEvent> queue_;
    std::vector<TRecordedMessageBox> boxes_;
};

// The backend of the running application, when it is the headless one.
THeadlessBackend& Headless();
