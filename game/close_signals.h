// The ways a game is ended from outside its window, taken as a close request,
// so that a recording under way is saved and the sheet unloaded however the
// game ends. Each platform has its own definition, chosen by the build:
// platform/posix/ or platform/windows/.
#pragma once

namespace game {

// Starts listening; call once the window is open. `native_window` is the
// window's handle (raylib's GetWindowHandle); `save_now` saves what the game
// holds, for an end that will not wait for the frame loop.
void watch_close_signals(void* native_window, void (*save_now)());

// True once something outside the window has asked the game to end.
bool close_signalled();

// Called last, once the game has saved what it holds: ends the process as the
// platform expects after such a request. Returns when none came.
void end_after_close_signal();

} // namespace game
