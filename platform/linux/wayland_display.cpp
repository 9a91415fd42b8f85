// Whether the Wayland connection has broken, asked of libwayland-client and
// of its socket, and what the compositor said when it ended the connection
// for a protocol error. GLFW turns a broken connection into a request to
// close every window, so the frame loop ends as if the player had closed the
// game; only the connection itself still knows the difference. GLFW opens
// libwayland-client at run time (dlopen) rather than linking it, so the game
// looks its functions up in the library GLFW has loaded instead of adding a
// library of its own: on X11, where GLFW never loads it, nothing is opened.
#include "platform/linux/wayland_display.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// The start of libwayland's wl_interface, whose first member is its name.
struct WaylandInterface {
    const char* name;
};

using LogHandler = void (*)(const char* format, va_list arguments);
using SetLogHandler = void (*)(LogHandler handler);   // wl_log_set_handler_client
using DisplayError = int (*)(wl_display* display);    // wl_display_get_error
using DisplayFd = int (*)(wl_display* display);       // wl_display_get_fd
using DisplayDispatch = int (*)(wl_display* display); // wl_display_dispatch
using ProtocolError = std::uint32_t (*)(wl_display* display, const WaylandInterface** interface,
                                        std::uint32_t* id); // wl_display_get_protocol_error

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// The lines libwayland logs when the compositor sends an error event, for an
// object it knows and for one it has destroyed; the message is the last value.
inline constexpr const char* ERROR_LINE = "%s@%u: error %d: %s\n";
inline constexpr const char* DESTROYED_ERROR_LINE = "[destroyed object]: error %d: %s\n";
inline constexpr std::size_t MESSAGE_SIZE = 512; // bytes, the NUL included

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------
static char protocol_message[MESSAGE_SIZE]; // the compositor's last error message, or empty

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// libwayland-client as GLFW loaded it, or null (X11); dlclose it after use.
static void* loaded_libwayland()
{
    if (glfwGetPlatform() != GLFW_PLATFORM_WAYLAND || glfwGetWaylandDisplay() == nullptr) return nullptr;
    return dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
}

// Writes what libwayland logs to standard error, as its own handler does, and
// keeps the message of an error event.
static void log_wayland_line(const char* format, va_list arguments)
{
    va_list values;
    va_copy(values, arguments);
    std::vfprintf(stderr, format, arguments);
    const char* message = nullptr;
    // NOLINTBEGIN(clang-analyzer-valist.Uninitialized): va_copy above starts `values`
    if (std::strcmp(format, ERROR_LINE) == 0) {
        va_arg(values, const char*);
        va_arg(values, unsigned);
        va_arg(values, int);
        message = va_arg(values, const char*);
    } else if (std::strcmp(format, DESTROYED_ERROR_LINE) == 0) {
        va_arg(values, int);
        message = va_arg(values, const char*);
    }
    // NOLINTEND(clang-analyzer-valist.Uninitialized)
    va_end(values);
    if (message != nullptr) std::snprintf(protocol_message, sizeof protocol_message, "%s", message);
}

void keep_wayland_messages()
{
    void* library = loaded_libwayland();
    if (library == nullptr) return;
    const auto set_handler = reinterpret_cast<SetLogHandler>(dlsym(library, "wl_log_set_handler_client"));
    if (set_handler != nullptr) set_handler(log_wayland_line);
    dlclose(library);
}

// Whether the compositor has closed its end of the connection's socket: a
// hang-up that waits to be read. (libwayland records no error of its own
// when the write that met the closed socket was GLFW's last one.)
static bool socket_hung_up(int fd)
{
    pollfd socket = {fd, POLLIN, 0};
    return poll(&socket, 1, 0) == 1 && (socket.revents & (POLLHUP | POLLERR)) != 0;
}

WaylandEnd wayland_display_end()
{
    WaylandEnd end;
    void* library = loaded_libwayland();
    if (library == nullptr) return end;
    wl_display* display = glfwGetWaylandDisplay();
    const auto display_error = reinterpret_cast<DisplayError>(dlsym(library, "wl_display_get_error"));
    const auto display_fd = reinterpret_cast<DisplayFd>(dlsym(library, "wl_display_get_fd"));
    const auto protocol_error = reinterpret_cast<ProtocolError>(dlsym(library, "wl_display_get_protocol_error"));
    // The connection's last error is an errno value (EPIPE once it has read
    // the compositor's end; EPROTO, EINVAL or ENOMEM after a protocol
    // error, by its code), 0 while it holds.
    int error = display_error != nullptr ? display_error(display) : 0;
    end.broke = error != 0 || (display_fd != nullptr && socket_hung_up(display_fd(display)));
    // Where a write met the closed socket first, what the compositor sent
    // before it closed (a protocol error) may still wait to be read. One
    // dispatch reads it: libwayland reads on after a write's EPIPE for that,
    // and a socket that has hung up never blocks the read.
    const auto dispatch = reinterpret_cast<DisplayDispatch>(dlsym(library, "wl_display_dispatch"));
    if (end.broke && error == 0 && dispatch != nullptr) dispatch(display);
    // A protocol error names the object's interface, unless the object was
    // destroyed meanwhile; libwayland's log line comes either way.
    const WaylandInterface* interface = nullptr;
    std::uint32_t id = 0;
    const std::uint32_t code = protocol_error != nullptr ? protocol_error(display, &interface, &id) : 0;
    end.refused = end.broke && (interface != nullptr || protocol_message[0] != '\0');
    if (end.refused) {
        end.code = code;
        if (interface != nullptr && interface->name != nullptr) end.interface = interface->name;
        end.message = protocol_message;
    }
    dlclose(library);
    return end;
}

} // namespace game
