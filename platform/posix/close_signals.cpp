// Linux and other POSIX systems: SIGINT (Ctrl+C in the terminal that started
// the game), SIGTERM (kill, a logout, a shutdown) and SIGHUP (that terminal
// closed) would end the process on the spot, losing a recording under way.
// The handler notes the first of them, which the frame loop reads as a close
// request. Once the game has saved and unloaded, that signal is raised again
// with its default action, so that the process ends by it and a shell sees
// 128 + its number, as it would for a game without a handler: a script around
// the game can tell Ctrl+C from a normal end.
// Signals often come in pairs: a closing terminal sends SIGHUP twice (its
// shell's, then the kernel's) a moment apart, a service manager's stop sends
// SIGTERM and then SIGHUP. Those later ones are let pass, so that the save
// they would cut short goes on. Only SIGINT again, the player pressing Ctrl+C
// once more, ends the game at once: the handler then restores SIGINT's
// default action and raises it, which is safe in a handler too.
// A signal that the game was started with ignored (nohup, a script's
// background job) stays ignored, as it was before the game had a handler.
// SIGXFSZ is ignored, so that a write past a file size limit (ulimit -f)
// fails with EFBIG and is handled as a full disk, instead of killing the
// game in the middle of a frame.
// The capture's threads are made with the close signals blocked
// (platform/posix/worker_thread.cpp), so that they all reach the frame loop's
// thread.
// (The web build links this too; nothing sends a page these signals.)
#include "game/close_signals.h"

#include <atomic>
#include <csignal>

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
static constexpr int CLOSE_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

// The first close signal caught, or 0. Written in the handler, read by the
// frame loop: a lock-free atomic is safe in both.
static std::atomic<int> caught_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

extern "C" void note_close_signal(int signal)
{
    int none = 0;
    if (caught_signal.compare_exchange_strong(none, signal)) return;
    if (signal != SIGINT) return;
    // Ctrl+C again: the default action now, which ends the process as soon as
    // the handler returns and the signal is no longer blocked.
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
}

static sigset_t close_signal_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : CLOSE_SIGNALS) sigaddset(&set, signal);
    return set;
}

void watch_close_signals(void* /*native_window*/, void (* /*save_now*/)())
{
    struct sigaction action = {};
    action.sa_handler = note_close_signal;
    action.sa_mask = close_signal_set();
    // Calls that a signal interrupts go on; the loop sees the request at its next frame.
    action.sa_flags = SA_RESTART;
    for (int signal : CLOSE_SIGNALS) {
        struct sigaction started_with = {};
        if (sigaction(signal, nullptr, &started_with) == 0 && started_with.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

bool close_signalled()
{
    return caught_signal.load() != 0;
}

void end_after_close_signal()
{
    const int signal = caught_signal.load();
    if (signal == 0) return;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace game
