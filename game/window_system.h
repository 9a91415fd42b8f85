// Which window system the game's window opens on, where there is more than
// one (Linux: X11 or Wayland). Chosen on the command line (--platform) before
// any window opens; platform/desktop/window_identity.cpp names it to GLFW, and
// platform/linux/report.cpp says which one gave no window.
#pragma once

#include <cstdint>

namespace game {

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------
enum WindowSystem : std::int64_t {
    ANY_WINDOW_SYSTEM = 0, // GLFW's choice, after the environment (DISPLAY, WAYLAND_DISPLAY)
    X11_WINDOW_SYSTEM = 1,
    WAYLAND_WINDOW_SYSTEM = 2,
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Call before the window opens: the window opens on `system`.
void choose_window_system(WindowSystem system);

// The system chosen; ANY_WINDOW_SYSTEM until one is.
WindowSystem chosen_window_system();

} // namespace game
