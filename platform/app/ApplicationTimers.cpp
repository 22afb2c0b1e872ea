// The application's timers: the deadlines the loop waits for, and firing the one that is due.
#include "platform/app/Application.h"

std::optional<std::int64_t> TApplication::NextDeadlineUs() const
{
    std::optional<std::int64_t> next;
    for (const TTimer* t : timers_.Timers) {
        // A timer waiting for a step's time asks for a step at once: the last
        // step's time is past on every backend's clock, as is 0 before the first.
        if (t->Waiting())
            return stepTimeUs_.value_or(0);
        if (auto d = t->DeadlineUs(); d && (!next || *d < *next))
            next = d;
    }
    return next;
}

void TApplication::StartWaitingTimers(std::int64_t nowUs)
{
    for (TTimer* t : timers_.Timers)
        t->Start(nowUs);
}

void TApplication::FireDueTimers(std::int64_t nowUs)
{
    // One timer event per pass, the earliest first; a timer that is late does
    // not catch up with the intervals it missed.
    TTimer* due = nullptr;
    for (TTimer* t : timers_.Timers)
        if (auto d = t->DeadlineUs(); d && *d <= nowUs && (!due || *d < *due->DeadlineUs()))
            due = t;
    if (due)
        Guard([due, nowUs] { due->Fire(nowUs); });
}
