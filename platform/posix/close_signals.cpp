// Linux and other POSIX systems: SIGINT (Ctrl+C in the terminal that started
// the game), SIGTERM (kill, a logout, a shutdown) and SIGHUP (that terminal
// closed) would end the process on the spot, losing a recording under way.
// The handler only notes the signal, which is all a handler may safely do; the
// frame loop reads it as a close request. Once the game has saved and
// unloaded, the signal is raised again with its default action, so that the
// process ends by that signal and a shell sees 128 + its number, as it would
// for a game without a handler: a script around the game can tell Ctrl+C from
// a normal end. A second signal while the game saves ends it at once.
// (The web build links this too; nothing sends a page these signals.)
#include "game/close_signals.h"

#include <csignal>

namespace game {

static constexpr int CLOSE_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

static volatile std::sig_atomic_t caught_signal = 0;

extern "C" void note_close_signal(int signal)
{
    if (caught_signal != 0) {
        // Asked twice: the default action now, which ends the process.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    caught_signal = signal;
}

void watch_close_signals(void* /*native_window*/, void (* /*save_now*/)())
{
    struct sigaction action = {};
    action.sa_handler = note_close_signal;
    sigemptyset(&action.sa_mask);
    for (int signal : CLOSE_SIGNALS) sigaddset(&action.sa_mask, signal);
    // Calls that a signal interrupts go on; the loop sees the request at its next frame.
    action.sa_flags = SA_RESTART;
    for (int signal : CLOSE_SIGNALS) sigaction(signal, &action, nullptr);
}

bool close_signalled()
{
    return caught_signal != 0;
}

void end_after_close_signal()
{
    const int signal = caught_signal;
    if (signal == 0) return;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace game
