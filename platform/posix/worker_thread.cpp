// POSIX: a new thread inherits the signal mask of the thread that makes it,
// so the close signals are blocked around its start; the frame loop's thread
// keeps its own mask, and a close signal is always delivered to a thread that
// takes it (platform/linux/close_signals.cpp).
#include "game/worker_thread.h"

#include <csignal>

#include <pthread.h>

namespace game {

static constexpr int WORKER_BLOCKED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

std::thread start_worker_thread(void (*work)())
{
    sigset_t blocked;
    sigset_t before;
    sigemptyset(&blocked);
    for (int signal : WORKER_BLOCKED_SIGNALS) sigaddset(&blocked, signal);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    try {
        std::thread thread(work);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return thread;
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
}

} // namespace game
