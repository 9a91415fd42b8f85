// Windows: a close from the taskbar reaches the window as WM_CLOSE, which GLFW
// turns into the close request the frame loop reads already. Two more ends
// are caught here. A console's Ctrl+C, its closing, a logoff or a shutdown
// come as console control events, on a thread of their own: the request is
// noted, and for the last three, after which Windows ends the process as soon
// as the handler returns, the handler waits until the game has saved. At the
// end of a session the window gets WM_ENDSESSION, after which the process
// may end at any moment: the recording is saved there and then. The game
// then exits with 0, as after any close request. A second Ctrl+C ends it at
// once.
#include "game/close_signals.h"

#include <atomic>

#include <windows.h>

namespace game {

static constexpr DWORD SAVE_WAIT_MS = 10000; // most a console event waits for the game to save

static std::atomic<bool> requested{false};
static HANDLE saved = nullptr; // set once the game has saved and unloaded
static WNDPROC glfw_window_proc = nullptr;
static void (*save_game)() = nullptr;

static BOOL WINAPI on_console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // FALSE: the default handler ends the process.
        return requested.exchange(true) ? FALSE : TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        requested = true;
        if (saved != nullptr) WaitForSingleObject(saved, SAVE_WAIT_MS);
        return TRUE;
    default: return FALSE;
    }
}

static LRESULT CALLBACK on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_ENDSESSION && wparam != 0) {
        requested = true;
        if (save_game != nullptr) save_game();
    }
    return CallWindowProcW(glfw_window_proc, window, message, wparam, lparam);
}

void watch_close_signals(void* native_window, void (*save_now)())
{
    save_game = save_now;
    saved = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    if (native_window != nullptr) {
        auto* window = static_cast<HWND>(native_window);
        glfw_window_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(on_window_message)));
    }
}

bool close_signalled()
{
    return requested;
}

void end_after_close_signal()
{
    if (saved != nullptr) SetEvent(saved);
}

} // namespace game
