/* raylib 6.0's web platform calls two GLFW 3.3 functions, but the GLFW of
 * Debian's emscripten 3.1.6 stops at the 3.2 API. This header is force-included
 * into raylib's web build (-include) so that those calls compile, and
 * glfw_compat.c, linked into every web program, defines them. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

struct GLFWwindow;
typedef void (*vask_content_scale_callback)(struct GLFWwindow* window, float scale_x, float scale_y);

void glfwSetWindowAttrib(struct GLFWwindow* window, int attrib, int value);
vask_content_scale_callback glfwSetWindowContentScaleCallback(struct GLFWwindow* window,
                                                              vask_content_scale_callback callback);

#ifdef __cplusplus
}
#endif
