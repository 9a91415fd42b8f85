/*
 * Decides from one frame's key states alone whether to toggle, keeping nothing between calls.
 */
#include "game/full_screen.h"

namespace game {

bool toggles_full_screen(FullScreenKeys keys)
{
    const bool enter = keys.enter_pressed || keys.keypad_enter_pressed;
    return keys.f11_pressed || (enter && (keys.left_alt_down || keys.right_alt_down));
}

} // namespace game
