// The web backend: the game in a browser page, on a 2D canvas, built with
// Emscripten. The page drives the loop (TLoopDriver::Host); the page's side
// is the page's modules, platform/web/page/*.js.
//
// What it does with each call of the seam, and what it does not: the table
// in platform/Backend.h.
#pragma once

#include "platform/Backend.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TWebBackend : public IBackend, public IHost {
public:
    TWebBackend();
    ~TWebBackend() override;
    TWebBackend(const TWebBackend&) = delete;
    TWebBackend& operator=(const TWebBackend&) = delete;

    TScreenDensity Density(const TWindowSpec& spec) override;
    void OpenWindow(const TWindowSpec& spec) override;
    void Rescale(const TWindowSpec& spec) override;
    void RevealWindow(const IClientFrame& client) override;
    void Present(const IClientFrame& client) override;
    TLoopDriver LoopDriver() const override { return TLoopDriver::Host; }
    void AttachLoop(ILoop& loop) override;
    void RunLoop() override;
    // The host's part: the page's bar of commands and the tab's kept record.
    IHost* Host() override { return this; }
    void CommandsLive(const std::vector<TCommandLive>& commands) override;
    void Announce(std::string_view saidUtf8, std::string_view stateUtf8) override;
    void KeepRecord(const TRecordChange& change) override;
    std::string KeptRecord() override;
    void KeepPicture(const std::vector<TShownPicture>& pictures) override;
    void SetPointerTracking(bool on) override;
    void SetPointerShape(TPointerShape shape) override;
    void ShowMessageBox(TMessageKind kind, std::string_view titleUtf8, std::string_view textUtf8) override;
    bool TouchOnly() override;
    void DisposeWindow() override;

    // The page's callbacks: an input event, and the timeout at the deadline.
    void Input(const TEvent& event);
    void Timeout();

private:
    // Milliseconds of the page's clock (performance.now()) in microseconds.
    static std::int64_t NowUs();
    // The time of a step: the page's clock, never before the last step's time.
    std::int64_t StepTimeUs();
    // Asks the page for one timeout at the loop's next deadline, or none.
    void Schedule();
    // The canvas's backing store at spec's client size, nothing shown on it yet.
    void Size(const TWindowSpec& spec);

    ILoop* loop_ = nullptr;
    std::int64_t lastStepUs_ = 0;
    int width_ = 0;
    int height_ = 0;
    // The pixels of a damaged rectangle composed at a time (512 KiB: a
    // crossing's rectangles whole at every factor, a whole repaint in a few
    // bands), and those pixels (R, G, B, A bytes) on their way to the canvas.
    static constexpr int kBandPixels = 1 << 17;
    // The memory left free at the start below the band (the constructor says why).
    static constexpr std::size_t kRoomBytes = std::size_t(2) << 20;
    // The browser's timeouts count whole milliseconds.
    static constexpr std::int64_t kTimerGrainUs = 1000;
    std::vector<std::uint32_t> band_;
};
