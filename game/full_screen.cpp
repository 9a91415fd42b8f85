/*
 * Decides from one frame's keys alone, keeping no state between frames.
 */
#include "game/full_screen.h"

namespace game {

bool toggles_full_screen(FullScreenKeys keys)
{
    return keys.f11_pressed || (keys.enter_pressed && (keys.left_alt_down || keys.right_alt_down));
}

} // namespace game
