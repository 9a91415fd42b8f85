// Whether the game's connection to its Wayland compositor has broken, for
// platform/linux/report.cpp.
#pragma once

namespace game {

// True when the window is a native Wayland one and its connection to the
// compositor has failed (the compositor ended, or it ended the connection for
// a protocol error); false on X11 and while the connection holds.
bool wayland_display_broke();

} // namespace game
