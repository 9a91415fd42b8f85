// The window as the desktop knows it, on Linux (X11 and Wayland) and Windows.
//
// Its X11 class and instance and its Wayland app_id are the name of the
// game's desktop entry, vask-game.desktop, so that docks, task bars and
// window switchers match the window to its launcher and show the launcher's
// name and icon. GLFW takes them as window hints, but raylib's InitWindow
// resets every hint (glfwDefaultWindowHints) just before it creates the
// window and has no call of its own for them. So the link routes raylib's
// call of glfwCreateWindow through here (GNU ld's --wrap, set beside this
// file's entry in CMakeLists.txt), which adds the hints and then makes the
// window as asked. GLFW ignores them on Windows.
//
// Wayland lets no client place its window, focus it or set its icon (the
// compositor takes the icon from the desktop entry that app_id names). GLFW
// reports each such request as an error, which raylib's error handler logs as
// a warning although nothing is wrong; raylib's handler is routed through
// here too, so those are logged as information instead.
//
// Leaving full screen, raylib gives the window its decorations back before it
// leaves the monitor. On Wayland decorations asked for while the window is
// still full screen never come back (libdecor's title bar and buttons). So
// there they are asked for just after the window has left full screen.
// (GLFW's own plain decorations, used where libdecor is not installed, come
// back too early either way: weston ends the connection, since the window is
// larger than its full-screen size until weston has answered. The package
// recommends libdecor's plugin for that.)
//
// raylib keeps the window's size as its framebuffer's (the game asks for no
// HiDPI handling), and on leaving full screen asks for that size back. On a
// Wayland output of scale 2 that is twice the window's own 1280 x 720, so the
// window would come back twice as large; weston refuses the larger surface
// outright (a protocol error that ends the connection), since it has not yet
// given up the full-screen state. There the size is turned back into the
// window's by the framebuffer's pixels per window pixel, which are the same
// while full screen as when raylib stored the size (one output, one scale).
//
// GLFW, left to choose its window system, tries Wayland first, and
// libwayland then connects to "wayland-0" even where WAYLAND_DISPLAY is
// unset: on an X11 desktop without XDG_RUNTIME_DIR it prints a complaint of
// its own at every start. raylib's call of glfwInit is routed through here
// too, which names the window system first (window_system_hint): the one
// asked for with --platform, if any.
#include <cmath>
#include <cstdlib>

#include <GLFW/glfw3.h>
#include <raylib.h>

#include "game/window_scale.h"
#include "game/window_system.h"

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
inline constexpr const char* DESKTOP_ID = "vask-game"; // the desktop entry's name without ".desktop"

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------
static GLFWerrorfun raylib_error_handler;
static int window_platform;       // GLFW_PLATFORM_*, once a window was made; 0 before
static bool decorations_deferred; // decorations asked for while full screen on Wayland

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

static void handle_glfw_error(int code, const char* description)
{
    // raylib asks for the X11 window's id (GetWindowHandle) in a build that
    // knows only X11, which GLFW refuses on Wayland: nothing needs that id there.
    const bool not_on_wayland = code == GLFW_FEATURE_UNAVAILABLE || code == GLFW_PLATFORM_UNAVAILABLE;
    if (not_on_wayland && window_platform == GLFW_PLATFORM_WAYLAND) {
        TraceLog(LOG_INFO, "GLFW: %s (not for a Wayland client to do)", description);
        return;
    }
    if (raylib_error_handler != nullptr) raylib_error_handler(code, description);
}

// The window system asked for on the command line; without one, X11 where
// DISPLAY names an X display and no Wayland display is named (WAYLAND_DISPLAY
// unset or empty); otherwise GLFW's own choice, which takes Wayland where
// WAYLAND_DISPLAY is set.
static int window_system_hint()
{
    switch (chosen_window_system()) {
    case X11_WINDOW_SYSTEM: return GLFW_PLATFORM_X11;
    case WAYLAND_WINDOW_SYSTEM: return GLFW_PLATFORM_WAYLAND;
    case ANY_WINDOW_SYSTEM: break;
    }
    const char* x_display = std::getenv("DISPLAY");
    const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
    const bool x_named = x_display != nullptr && *x_display != '\0';
    const bool wayland_named = wayland_display != nullptr && *wayland_display != '\0';
    return x_named && !wayland_named && glfwPlatformSupported(GLFW_PLATFORM_X11) == GLFW_TRUE ? GLFW_PLATFORM_X11
                                                                                              : GLFW_ANY_PLATFORM;
}

static void report_window_platform(int platform)
{
    switch (platform) {
    case GLFW_PLATFORM_WAYLAND: TraceLog(LOG_INFO, "WINDOW: native Wayland window, app_id %s", DESKTOP_ID); break;
    case GLFW_PLATFORM_X11: TraceLog(LOG_INFO, "WINDOW: X11 window, class and instance %s", DESKTOP_ID); break;
    case GLFW_PLATFORM_WIN32: TraceLog(LOG_INFO, "WINDOW: Win32 window"); break;
    default: TraceLog(LOG_INFO, "WINDOW: GLFW platform %#x", static_cast<unsigned>(platform)); break;
    }
}

// `pixels` of the framebuffer as a size in the window's units, by `scale`
// framebuffer pixels per window pixel; at least 1.
static int window_units(int pixels, float scale)
{
    const long units = std::lround(static_cast<float>(pixels) / scale);
    return units > 1 ? static_cast<int>(units) : 1;
}

} // namespace game

// The names are the ones GNU ld's --wrap gives: __wrap_NAME takes the calls of
// NAME, and __real_NAME reaches the real one.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {

int __real_glfwInit();
GLFWwindow* __real_glfwCreateWindow(int width, int height, const char* title, GLFWmonitor* monitor, GLFWwindow* share);
GLFWerrorfun __real_glfwSetErrorCallback(GLFWerrorfun handler);
void __real_glfwSetWindowAttrib(GLFWwindow* window, int attribute, int value);
void __real_glfwSetWindowMonitor(GLFWwindow* window, GLFWmonitor* monitor, int x, int y, int width, int height,
                                 int refresh_rate);

int __wrap_glfwInit()
{
    glfwInitHint(GLFW_PLATFORM, game::window_system_hint());
    return __real_glfwInit();
}

GLFWwindow* __wrap_glfwCreateWindow(int width, int height, const char* title, GLFWmonitor* monitor, GLFWwindow* share)
{
    glfwWindowHintString(GLFW_X11_CLASS_NAME, game::DESKTOP_ID);
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, game::DESKTOP_ID);
    glfwWindowHintString(GLFW_WAYLAND_APP_ID, game::DESKTOP_ID);
    GLFWwindow* window = __real_glfwCreateWindow(width, height, title, monitor, share);
    if (window != nullptr) {
        game::window_platform = glfwGetPlatform();
        game::report_window_platform(game::window_platform);
    }
    return window;
}

GLFWerrorfun __wrap_glfwSetErrorCallback(GLFWerrorfun handler)
{
    const GLFWerrorfun before = game::raylib_error_handler;
    game::raylib_error_handler = handler;
    __real_glfwSetErrorCallback(handler != nullptr ? game::handle_glfw_error : nullptr);
    return before;
}

void __wrap_glfwSetWindowAttrib(GLFWwindow* window, int attribute, int value)
{
    if (attribute == GLFW_DECORATED && value == GLFW_TRUE && game::window_platform == GLFW_PLATFORM_WAYLAND &&
        glfwGetWindowMonitor(window) != nullptr) {
        game::decorations_deferred = true;
        return;
    }
    __real_glfwSetWindowAttrib(window, attribute, value);
}

void __wrap_glfwSetWindowMonitor(GLFWwindow* window, GLFWmonitor* monitor, int x, int y, int width, int height,
                                 int refresh_rate)
{
    if (monitor == nullptr && game::window_platform == GLFW_PLATFORM_WAYLAND &&
        glfwGetWindowMonitor(window) != nullptr) {
        const float scale = game::framebuffer_scale();
        width = game::window_units(width, scale);
        height = game::window_units(height, scale);
    }
    __real_glfwSetWindowMonitor(window, monitor, x, y, width, height, refresh_rate);
    if (monitor == nullptr && game::decorations_deferred) {
        game::decorations_deferred = false;
        __real_glfwSetWindowAttrib(window, GLFW_DECORATED, GLFW_TRUE);
    }
}

} // extern "C"
// NOLINTEND(bugprone-reserved-identifier)
