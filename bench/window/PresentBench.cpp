// Times the work of one crossing tick in the real window: the tick (the boat
// moves, the scene repaints its canvas), composing the client area and
// presenting it through the SDL backend. Prints the figures as one JSON line.
//
// With "paced" after the count, the same crossings run once more on the
// backend's own loop, each tick 50 ms after the one before on the real
// clock, so that the window system has shown each frame before the next and
// every present is sent at once (on Wayland, where a present that finds the
// last frame not yet shown only composes, and the frame callback sends it);
// the CPU time of each present (the thread's clock) is added to the figures.
//
// Usage: zarno_present_bench [crossings [paced]]   (needs a display, e.g. a private Xvfb)
#include "platform/app/Application.h"
#include "window/Unit1.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The crossings again, driven by the backend's loop: a tick at each deadline,
// 50 ms apart on the real clock, and the CPU time of each present.
class TPacedLoop final : public ILoop {
public:
    TPacedLoop(TApplication& application, IBackend& backend, int crossings, bool toLeft, std::int64_t gameUs)
        : application_(application), backend_(backend), crossings_(crossings), gameUs_(gameUs), toLeft_(toLeft)
    {
    }
    void Step(const TEvent& event, std::int64_t nowUs) override
    {
        // Only time is followed: the window system's own events change nothing here.
        if (stepping_ || ended_ || (event.Kind != TEventKind::None && next_))
            return;
        stepping_ = true;
        if (auto deadline = Form1->Timer1->DeadlineUs()) {
            gameUs_ = *deadline;
            Form1->Timer1->Fire(gameUs_);
            const TFormPicture picture = Form1->NextFrame();
            Form1->MarkPainted();
            const double t0 = ThreadCpuMs();
            backend_.Present(picture);
            Presents.push_back(ThreadCpuMs() - t0);
            application_.Step(TEvent{}, gameUs_);
        } else if (crossings_ > 0) {
            if (toLeft_)
                Form1->Button2Click(nullptr);
            else
                Form1->Button3Click(nullptr);
            toLeft_ = !toLeft_;
            --crossings_;
            application_.Step(TEvent{}, gameUs_);
        } else {
            ended_ = true;
        }
        next_ = nowUs + 50000;
        stepping_ = false;
    }
    bool Stepping() const override { return stepping_; }
    std::optional<std::int64_t> NextDeadlineUs() const override { return next_; }
    bool Ended() const override { return ended_; }

    std::vector<double> Presents;

private:
    TApplication& application_;
    IBackend& backend_;
    int crossings_;
    std::int64_t gameUs_;
    std::int64_t next_ = 0;
    bool toLeft_;
    bool stepping_ = false;
    bool ended_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    const int crossings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    TApplication application;
    application.Initialize();
    application.CreateForm(Form1);
    IBackend& backend = application.Backend();

    // Shown as the application shows it: at the screen's factor, the first game, then the window.
    Form1->SetPixelScale(DensityFactor(backend.Density(Form1->WindowSpec(1)), Form1->ClientWidth, Form1->ClientHeight));
    backend.OpenWindow(Form1->WindowSpec());
    Form1->OnShow(Form1);
    Form1->MarkPainted();
    backend.RevealWindow(Form1->NextFrame());

    // The loop's clock: each tick comes at its deadline. A timer switched on
    // outside a step (by a handler called here, not by an event) starts at the
    // next step, so a step with no event follows each click and each tick, as
    // the loop makes one after each wait.
    std::int64_t nowUs = 0;
    const auto step = [&application, &nowUs] { application.Step(TEvent{}, nowUs); };
    std::vector<double> tick, compose, present, frame, unchanged;
    bool toLeft = true;
    for (int c = 0; c < crossings; ++c) {
        if (toLeft)
            Form1->Button2Click(nullptr);
        else
            Form1->Button3Click(nullptr);
        toLeft = !toLeft;
        step();
        while (auto deadline = Form1->Timer1->DeadlineUs()) {
            nowUs = *deadline;
            const auto t0 = Clock::now();
            Form1->Timer1->Fire(nowUs);
            const auto t1 = Clock::now();
            const TFormPicture picture = Form1->NextFrame(); // the canvas paints what changed
            Form1->MarkPainted();
            const auto t2 = Clock::now();
            backend.Present(picture); // composes the damage into the framebuffer and sends it
            const auto t3 = Clock::now();
            tick.push_back(Ms(t1 - t0));
            compose.push_back(Ms(t2 - t1));
            present.push_back(Ms(t3 - t2));
            frame.push_back(Ms(t3 - t0));
            // The same frame again, as after an event that changed nothing.
            const auto t4 = Clock::now();
            backend.Present(Form1->NextFrame());
            unchanged.push_back(Ms(Clock::now() - t4));
            step();
        }
    }
    if (frame.empty()) {
        std::fprintf(stderr, "no crossing ran\n");
        return 1;
    }
    std::string paced;
    if (argc > 2 && std::strcmp(argv[2], "paced") == 0) {
        // The boat is where the crossings above left it: the next goes on from there.
        TPacedLoop loop(application, backend, crossings, toLeft, nowUs);
        backend.AttachLoop(loop);
        backend.RunLoop();
        if (loop.Presents.empty()) {
            std::fprintf(stderr, "no paced crossing ran\n");
            return 1;
        }
        paced = ", \"paced_presents\": " + std::to_string(loop.Presents.size()) +
                ", \"paced_present_cpu_median_ms\": " + std::to_string(Percentile(loop.Presents, 0.5)) +
                ", \"paced_present_cpu_p90_ms\": " + std::to_string(Percentile(loop.Presents, 0.9));
    }
    std::printf("{\"scale\": %d, \"frames\": %zu, \"frame_median_ms\": %.4f, \"frame_p90_ms\": %.4f, \"frame_max_ms\": %.4f, "
                "\"tick_median_ms\": %.4f, \"compose_median_ms\": %.4f, \"present_median_ms\": %.4f, "
                "\"unchanged_median_ms\": %.4f%s}\n",
                Form1->PixelScale(), frame.size(), Percentile(frame, 0.5), Percentile(frame, 0.9), Percentile(frame, 1.0),
                Percentile(tick, 0.5), Percentile(compose, 0.5), Percentile(present, 0.5), Percentile(unchanged, 0.5), paced.c_str());
    return 0;
}
