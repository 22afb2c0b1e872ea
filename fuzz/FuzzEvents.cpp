// Fuzz target of the whole game: the input is a sequence of the player's doings
// (see EventDriver.h), played on a fresh game on the headless window, which is
// closed at the end. A broken rule, an error report, a crash or a leak is a finding.
#include "EventDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TEventPlayer player;
    player.Play(data, size);
    return 0;
}
