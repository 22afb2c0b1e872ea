// The timer stepper: turns the main window's timer into reset, tick, go-on and finish hooks.
#pragma once

#include "platform/app/Application.h"

#include <memory>

class TCasovac : public TObject {
public:
    // Attaches a new stepper of class T to the first timer of the main window,
    // or to the given timer: the timer is switched off and T's own Reset runs.
    // With no timer, the stepper holds none and Reset is not called. The
    // caller owns the result until it releases itself (as a crossing does).
    template <class T = TCasovac>
    static T* Create()
    {
        return Create<T>(FirstOfMainForm<TTimer>());
    }
    template <class T = TCasovac>
    static T* Create(TTimer* Timer)
    {
        std::unique_ptr<T> stepper(new T());
        stepper->Attach(Timer);
        return stepper.release();
    }

    ~TCasovac() override;

    void SetInterval(std::uint32_t Milliseconds);
    // Installs this stepper's TimerTick as the timer's handler and switches the timer on.
    void Start();
    // The timer's event handler.
    void TimerTick(TObject* Sender);

    TTimer* GetTimer() const { return Timer; }

protected:
    TCasovac() = default;

    // Called once, when the stepper takes over the timer.
    virtual void Reset();
    // Asked after each tick whether ticking goes on.
    virtual bool Continues();
    // The work of one tick.
    virtual void Tick();
    // Called once, after the last tick; may release the stepper.
    virtual void Finish();

private:
    void Attach(TTimer* timer);
    TTimer* RequireTimer() const;

    TTimer* Timer = nullptr;
};
