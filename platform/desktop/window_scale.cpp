// A desktop window's pixels per pixel of its size, from GLFW: on Wayland the
// framebuffer has the output's pixels (GLFW's default, GLFW_SCALE_FRAMEBUFFER),
// which the game fills by scaling its view, rather than leaving a framebuffer
// of the window's size for the compositor to enlarge: compositors enlarge
// with smoothing, which blurs pixel art, while the game's own enlargement
// repeats each sheet pixel as a whole square of pixels.
#include <GLFW/glfw3.h>

#include "game/window_scale.h"

namespace game {

float window_pixel_scale()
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

} // namespace game
