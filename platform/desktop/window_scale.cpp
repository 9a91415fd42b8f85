// A desktop window's pixels per pixel of its size, from GLFW: on Wayland the
// framebuffer has the output's pixels (GLFW's default, GLFW_SCALE_FRAMEBUFFER),
// which the game fills by scaling its view, rather than leaving a framebuffer
// of the window's size for the compositor to enlarge: compositors enlarge
// with smoothing, which blurs pixel art, while the game's own enlargement
// repeats each sheet pixel as a whole square of pixels.
//
// On X11 a window's size is in pixels and nothing enlarges it: a desktop at
// 200 % says so only through Xft.dpi, which GLFW reads as the content scale.
// There the game makes its window that many times its layout's size and
// scales its view the same way. The factor is whole, so that each sheet pixel
// stays a square of whole pixels; 150 % (144 dpi) gives 2 rather than 1: the
// desktop asks for larger than 100 %, and 2 is the nearer by ratio (2 / 1.5 is
// 1.33, 1.5 / 1 is 1.5). The factor is never more than the screen has room for.
#include <algorithm>
#include <cmath>

#include <GLFW/glfw3.h>

#include "game/game.h"
#include "game/window_scale.h"

namespace game {

float framebuffer_scale()
{
    GLFWwindow* window = glfwGetCurrentContext();
    if (window == nullptr) return 1.0f;
    int width = 0;
    int height = 0;
    glfwGetWindowSize(window, &width, &height);
    int pixels_wide = 0;
    int pixels_high = 0;
    glfwGetFramebufferSize(window, &pixels_wide, &pixels_high);
    // A minimised window reports no size.
    if (width <= 0 || pixels_wide <= 0) return 1.0f;
    return static_cast<float>(pixels_wide) / static_cast<float>(width);
}

int desktop_scale()
{
    GLFWwindow* window = glfwGetCurrentContext();
    if (window == nullptr || glfwGetPlatform() != GLFW_PLATFORM_X11) return 1;
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    glfwGetWindowContentScale(window, &scale_x, &scale_y);
    // std::lround takes halves away from zero: 1.5 gives 2. A scale below 1
    // (a desktop under 96 dpi) or none at all keeps the layout's size.
    long factor = std::lround(scale_x);
    // A window larger than the screen cannot be seen whole: a 1920 x 1080
    // screen at 150 % takes the layout's size once, not twice.
    const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
    if (mode != nullptr) {
        factor = std::min(
            {factor, static_cast<long>(mode->width / WINDOW_WIDTH), static_cast<long>(mode->height / WINDOW_HEIGHT)});
    }
    return factor > 1 ? static_cast<int>(factor) : 1;
}

float window_pixel_scale()
{
    return framebuffer_scale() * static_cast<float>(desktop_scale());
}

} // namespace game
