// Whether the Wayland connection has broken, asked of libwayland-client and
// of its socket. GLFW turns a broken connection into a request to close every
// window, so the frame loop ends as if the player had closed the game; only
// the connection itself still knows the difference. GLFW opens
// libwayland-client at run time (dlopen) rather than linking it, so the game
// looks its functions up in the library GLFW has loaded instead of adding a
// library of its own: on X11, where GLFW never loads it, nothing is opened.
#include "platform/linux/wayland_display.h"

#include <dlfcn.h>
#include <poll.h>

#include <GLFW/glfw3.h>
// Only glfwGetWaylandDisplay's declaration: the game needs no Wayland header.
#define GLFW_EXPOSE_NATIVE_WAYLAND
#define GLFW_NATIVE_INCLUDE_NONE
#include <GLFW/glfw3native.h>

namespace game {

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------
using DisplayError = int (*)(wl_display* display); // wl_display_get_error
using DisplayFd = int (*)(wl_display* display);    // wl_display_get_fd

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Whether the compositor has closed its end of the connection's socket: a
// hang-up that waits to be read. (libwayland records no error of its own
// when the write that met the closed socket was GLFW's last one.)
static bool socket_hung_up(int fd)
{
    pollfd socket = {fd, POLLIN, 0};
    return poll(&socket, 1, 0) == 1 && (socket.revents & (POLLHUP | POLLERR)) != 0;
}

bool wayland_display_broke()
{
    if (glfwGetPlatform() != GLFW_PLATFORM_WAYLAND) return false;
    wl_display* display = glfwGetWaylandDisplay();
    if (display == nullptr) return false;
    void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return false;
    const auto display_error = reinterpret_cast<DisplayError>(dlsym(library, "wl_display_get_error"));
    const auto display_fd = reinterpret_cast<DisplayFd>(dlsym(library, "wl_display_get_fd"));
    // The connection's last error is an errno value (EPIPE once it has read
    // the compositor's end, EPROTO after a protocol error), 0 while it holds.
    const bool broke = (display_error != nullptr && display_error(display) != 0) ||
                       (display_fd != nullptr && socket_hung_up(display_fd(display)));
    dlclose(library);
    return broke;
}

} // namespace game
