// A desktop window's icon, on Linux and Windows: the title bar, the task bar
// and the window switcher show the player's cell. (On Wayland the compositor
// takes the icon from the desktop entry instead; GLFW says it cannot set one,
// which platform/desktop/window_identity.cpp logs as information.)
#include <raylib.h>

#include "game/window_icon.h"

namespace game {

void set_window_icons(const Image& sheet)
{
    WindowIcons icons = make_window_icons(sheet);
    if (icons.count > 0) SetWindowIcons(icons.images, icons.count);
    unload_window_icons(icons);
}

} // namespace game
