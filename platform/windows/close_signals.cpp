// Windows: a close from the taskbar reaches the window as WM_CLOSE, which GLFW
// turns into the close request the frame loop reads already. The game is a GUI
// program with no console, so no console's Ctrl+C or closing reaches it; what
// remains is the end of the session (a logoff, a shutdown), which comes to the
// window as WM_ENDSESSION, after which the process may be ended at any moment:
// the recording is saved there and then, and the frame loop is asked to end.
// The game then exits with 0, as after any close request. A minimized window,
// whose frame loop waits inside raylib for the next message, is handed
// WM_ENDSESSION in that wait, so it saves in the same way.
#include "game/close_signals.h"

#include <windows.h>

namespace game {

static bool requested = false; // read and written on the window's thread only
static WNDPROC glfw_window_proc = nullptr;
static void (*save_game)() = nullptr;

static LRESULT CALLBACK on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_ENDSESSION && wparam != 0) {
        requested = true;
        save_game();
    }
    return CallWindowProcW(glfw_window_proc, window, message, wparam, lparam);
}

void watch_close_signals(void* native_window, void (*save_now)())
{
    if (native_window == nullptr) return;
    save_game = save_now;
    // GLFW's own handling of every other message stays as it is.
    glfw_window_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(static_cast<HWND>(native_window), GWLP_WNDPROC,
                                                                   reinterpret_cast<LONG_PTR>(on_window_message)));
}

bool close_signalled()
{
    return requested;
}

void end_after_close_signal()
{
}

} // namespace game
