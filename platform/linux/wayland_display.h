// Whether and how the game's connection to its Wayland compositor has
// broken, for platform/linux/report.cpp.
#pragma once

#include <string>

namespace game {

// How the connection to the compositor stands once the frame loop has ended.
struct WaylandEnd {
    bool broke = false;    // the connection has failed: the compositor ended, or it ended the connection
    bool refused = false;  // the compositor ended it for a protocol error: it refused a request of the game's
    std::string interface; // the refused request's object's interface, where libwayland names it
    unsigned code = 0;     // that interface's error code
    std::string message;   // the compositor's words for it, where libwayland logged them
};

// Call once the window is open: libwayland's log lines are kept (and still
// written to standard error), so that a protocol error's message can be
// told. Nothing on X11.
void keep_wayland_messages();

// The connection's state. `broke` is false on X11 and while it holds.
WaylandEnd wayland_display_end();

} // namespace game
