// A build against a shared raylib cannot reach the GLFW inside it, and so
// cannot ask for the Wayland connection: a compositor's end then ends the
// game as a close does (platform/linux/wayland_display.cpp is the build
// against a static raylib).
#include "platform/linux/wayland_display.h"

namespace game {

void keep_wayland_messages()
{
}

WaylandEnd wayland_display_end()
{
    return {};
}

} // namespace game
