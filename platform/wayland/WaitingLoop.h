// The loop of a backend that waits for its own events: the Wayland window's
// and SDL's X11 one, which the Linux program holds side by side. Each step is
// the next event, or none at the loop's next deadline, stamped with the
// backend's clock, until the loop ends.
#pragma once

#include "platform/Backend.h"
#include "platform/System.h"

#include <cstdint>
#include <optional>

// `wait(deadlineUs)`: the next event, or TEventKind::None once the deadline
// (on `now()`'s clock, in microseconds) has passed.
template <class TWait, class TNow>
void RunWaitingLoop(ILoop* loop, TWait wait, TNow now)
{
    if (!loop)
        throw EInvalidOperation("The loop is not attached");
    while (!loop->Ended()) {
        const TEvent event = wait(loop->NextDeadlineUs());
        loop->Step(event, now());
    }
}
