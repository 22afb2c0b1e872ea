// For the tests under Wine: the Windows backend's own timer schedule, without
// the game's work around it.
//
// A window with a 50 ms timer whose handler does what the game's stepper does
// (switches it off, and on again for the next tick) and nothing else; the time
// between switching it on and its tick is the wait of the backend alone. After
// 30 ticks it prints one line per tick, "tick <n> <microseconds>", and ends.
#include "platform/toolkit/Controls.h"
#include "platform/app/Application.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTicks = 30;

struct TProbeForm : public TForm {
    explicit TProbeForm(TComponent* Owner) : TForm(Owner), Timer(new TTimer(this)) {}

    // Shown before the loop runs: a first tick of 1 ms starts the measured
    // intervals from inside a step, whose time is the loop's clock.
    void Start()
    {
        Timer->SetEnabled(false);
        Timer->SetInterval(1);
        Timer->SetOnTimer(MakeNotifyEvent(this, &TProbeForm::Tick));
        Timer->SetEnabled(true);
    }

    void Tick(TObject*)
    {
        if (Timer->Interval() == 1) {
            Timer->SetEnabled(false);
            Timer->SetInterval(50);
            startedUs = *Application->StepTimeUs();
            Timer->SetEnabled(true);
            return;
        }
        waitedUs.push_back(*Application->StepTimeUs() - startedUs);
        Timer->SetEnabled(false);
        if (waitedUs.size() == kTicks) {
            Application->Terminate();
            return;
        }
        startedUs = *Application->StepTimeUs();
        Timer->SetEnabled(true);
    }

    TTimer* Timer;
    std::int64_t startedUs = 0;
    std::vector<std::int64_t> waitedUs;
};

} // namespace

int main()
{
    TApplication application;
    application.Initialize();
    TProbeForm* form = nullptr;
    application.CreateForm(form);
    form->Caption = "ZARNO TIMER";
    form->ClientWidth = 100;
    form->ClientHeight = 50;
    form->OnShow = TNotifyEvent{[form](TObject*) { form->Start(); }, form, {}};
    application.Run();
    for (std::size_t i = 0; i < form->waitedUs.size(); ++i)
        std::printf("tick %zu %lld\n", i + 1, static_cast<long long>(form->waitedUs[i]));
    std::fflush(stdout);
    return 0;
}
