// A page's canvas is sized in its own pixels (and a desktop build against a
// shared raylib, whose GLFW the game cannot reach, takes the window's size as
// its pixels too).
#include "game/window_scale.h"

namespace game {

float framebuffer_scale()
{
    return 1.0f;
}

int desktop_scale()
{
    return 1;
}

float window_pixel_scale()
{
    return 1.0f;
}

} // namespace game
