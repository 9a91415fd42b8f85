// Windows has no signals to keep from a thread: the end of the session comes
// to the window's own thread as a message (platform/windows/close_signals.cpp).
#include "game/worker_thread.h"

namespace game {

std::thread start_worker_thread(void (*work)())
{
    return std::thread(work);
}

} // namespace game
