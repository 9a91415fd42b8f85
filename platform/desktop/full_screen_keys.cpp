// Full screen in a desktop window, on Linux and Windows: a borderless window
// the size of the monitor rather than a change of video mode, so that the
// monitor keeps its resolution and leaving is as quick as entering. raylib
// keeps the window's earlier size and place and gives them back on the second
// toggle; the camera re-centres through the resize handling either way.
#include <raylib.h>

#include "game/full_screen.h"

namespace game {

void handle_full_screen_keys()
{
    const FullScreenKeys keys = {IsKeyPressed(KEY_F11), IsKeyPressed(KEY_ENTER), IsKeyPressed(KEY_KP_ENTER),
                                 IsKeyDown(KEY_LEFT_ALT), IsKeyDown(KEY_RIGHT_ALT)};
    if (toggles_full_screen(keys)) ToggleBorderlessWindowed();
}

} // namespace game
