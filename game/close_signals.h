// The ways a game is ended from outside its window, taken as a close request,
// so that a recording under way is saved and the sheet unloaded however the
// game ends. Each platform has its own definition, chosen by the build:
// platform/posix/ or platform/windows/.
#pragma once

#include <functional>

namespace game {

// Starts listening; call once the window is open. `native_window` is the
// window's handle (raylib's GetWindowHandle); `save_now` saves what the game
// holds, for an end that will not wait for the frame loop.
void watch_close_signals(void* native_window, void (*save_now)());

// Runs `make_thread`, which starts a thread: the thread never takes the
// requests above, so that they all reach the frame loop's thread. Exceptions
// pass through.
void make_thread_without_close_signals(const std::function<void()>& make_thread);

// True once something outside the window has asked the game to end.
bool close_signalled();

// Called last, once the game has saved what it holds: ends the process as the
// platform expects after such a request. Returns when none came.
void end_after_close_signal();

} // namespace game
