// The web page: nothing outside the page sends it a signal or asks it to end;
// the run ends with the page.
#include "game/close_signals.h"

namespace game {

void watch_close_signals(void* /*native_window*/, void (* /*save_now*/)())
{
}

bool close_signalled()
{
    return false;
}

void end_after_close_signal()
{
}

} // namespace game
