/* No-op GLFW 3.3 calls for raylib's web platform; see glfw_compat.h.
 * raylib changes a window attribute only when a program makes the window
 * resizable or fixed at run time, which the game never does, and a canvas has
 * no resizable frame anyway. Content-scale changes are not reported: the page
 * keeps its canvas at 1280 x 720 CSS pixels whatever the display's scale. */
#include "platform/web/glfw_compat.h"

void glfwSetWindowAttrib(struct GLFWwindow* window, int attrib, int value)
{
    (void)window;
    (void)attrib;
    (void)value;
}

vask_content_scale_callback glfwSetWindowContentScaleCallback(struct GLFWwindow* window,
                                                              vask_content_scale_callback callback)
{
    (void)window;
    (void)callback;
    return 0;
}
