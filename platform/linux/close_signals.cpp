// Linux: SIGINT (Ctrl+C in the terminal that started the game), SIGTERM
// (kill, a logout, a shutdown) and SIGHUP (that terminal closed) would end the
// process on the spot, losing a recording under way.
// The handler notes the first of them, which the frame loop reads as a close
// request. Once the game has saved and unloaded, that signal is raised again
// with its default action, so that the process ends by it and a shell sees
// 128 + its number, as it would for a game without a handler: a script around
// the game can tell Ctrl+C from a normal end.
// The frame loop does not always come round to read the note: while the
// window is minimized, raylib waits inside GLFW for the next window event,
// and a signal does not end that wait. So the handler also writes a byte into
// a pipe (write is safe in a handler), and a small thread of the game's own
// that waits on the pipe answers it with GLFW's empty event, which GLFW lets
// any thread post and which ends the wait. A thread costs nothing while it
// waits, and the request is seen at once; waking the loop on a timer instead
// would cost the minimized game a little at every tick and still answer late.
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
// The game's threads, the waking one included, are made with the close
// signals blocked (platform/posix/worker_thread.cpp), so that the signals all
// reach the frame loop's thread.
#include "game/close_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <system_error>

#include <GLFW/glfw3.h>
#include <fcntl.h>
#include <raylib.h>
#include <unistd.h>

#include "game/worker_thread.h"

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

// The pipe from the handler to the waking thread: read end, write end; -1
// while there is none. Set before the handler is installed, never changed after.
static int wake_pipe[2] = {-1, -1};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// From the handler: one byte for the waking thread. The pipe's write end does
// not block, and errno is kept for the code the signal interrupted.
static void wake_frame_loop()
{
    if (wake_pipe[1] < 0) return;
    const int saved_errno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wake_pipe[1], &byte, 1);
    errno = saved_errno;
}

extern "C" void note_close_signal(int signal)
{
    int none = 0;
    if (caught_signal.compare_exchange_strong(none, signal)) {
        wake_frame_loop();
        return;
    }
    if (signal != SIGINT) return;
    // Ctrl+C again: the default action now, which ends the process as soon as
    // the handler returns and the signal is no longer blocked.
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
}

// The waking thread: the handler writes once, for the first close signal,
// and the frame loop then ends; so one empty event is all it posts.
static void wake_on_close_signal()
{
    char byte = 0;
    ssize_t got = 0;
    do {
        got = read(wake_pipe[0], &byte, 1);
    } while (got < 0 && errno == EINTR);
    if (got == 1) glfwPostEmptyEvent();
}

// The pipe and its thread; without them the game still ends on a signal, but
// only once its frame loop runs again (a minimized window waits for a window
// event first), which a warning says.
static void start_waking_thread()
{
    if (pipe2(wake_pipe, O_CLOEXEC) != 0) {
        TraceLog(LOG_WARNING, "SYSTEM: a close signal will not end the game while it is minimized: no pipe: %s",
                 std::generic_category().message(errno).c_str());
        return;
    }
    fcntl(wake_pipe[1], F_SETFL, O_NONBLOCK);
    try {
        start_worker_thread(wake_on_close_signal).detach();
    } catch (const std::system_error& no_thread) {
        TraceLog(LOG_WARNING, "SYSTEM: a close signal will not end the game while it is minimized: no thread: %s",
                 no_thread.what());
        close(wake_pipe[0]);
        close(wake_pipe[1]);
        wake_pipe[0] = wake_pipe[1] = -1;
    }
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
    start_waking_thread();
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
