// The stepper's life on the timer: attach, start, tick, finish.
#include "scene/Casovac.h"

#include "platform/toolkit/Forms.h"

void TCasovac::Attach(TTimer* timer)
{
    if (!timer)
        return;
    Timer = timer;
    Timer->SetEnabled(false);
    Reset(); // the object is complete now, so this reaches the subclass's Reset
}

TCasovac::~TCasovac()
{
    // A released stepper must never be called again: if the timer still holds
    // this stepper's handler, it is switched off and forgets the handler.
    if (Timer && Timer->OnTimer().Data == this) {
        Timer->SetEnabled(false);
        Timer->SetOnTimer({});
    }
}

TTimer* TCasovac::RequireTimer() const
{
    if (!Timer)
        throw EInvalidOperation("The stepper has no timer: the main window holds none");
    return Timer;
}

void TCasovac::SetInterval(std::uint32_t Milliseconds)
{
    RequireTimer()->SetInterval(Milliseconds);
}

void TCasovac::Start()
{
    TTimer* timer = RequireTimer();
    timer->SetOnTimer(MakeNotifyEvent(this, &TCasovac::TimerTick));
    timer->SetEnabled(true);
}

void TCasovac::TimerTick(TObject*)
{
    TTimer* timer = RequireTimer();
    timer->SetEnabled(false);
    Tick();
    if (Continues()) {
        timer->SetEnabled(true);
    } else {
        Finish(); // may release this object: nothing touches it afterwards
    }
}

void TCasovac::Reset() {}

bool TCasovac::Continues()
{
    return true;
}

void TCasovac::Tick() {}

void TCasovac::Finish() {}
