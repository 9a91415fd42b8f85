// Linux and other X11 systems: the game is started from a terminal or a
// launcher that keeps its standard error, so one line there says it; the
// layout's seed goes there too: platform/desktop/layout_seed_report.cpp.
// The X server can go away under a running game: a logout often ends it
// before it signals the programs, a crashed server or a dropped ssh -X
// connection too. Xlib then calls its I/O error handler, whose default prints
// two lines of its own and calls exit(1); the game's handler says it in one
// line of the game's and exits the same way, so that the handlers that exit()
// runs save a recording under way. A Wayland compositor that goes away ends
// the frame loop as a close would (GLFW's doing); the game asks the
// connection once the loop has ended and ends in the same way, with the same
// sentence. A compositor that ended the connection because it refused one of
// the game's requests (a protocol error) is still running: the line says
// that instead, with the error as libwayland gives it.
// The options, asked for with --help, go to standard output, as a command's
// usage does.
// Where no window opens on an X display that DISPLAY names (and no Wayland
// display is named), the line says what can be told of why once GLFW has
// given up: too few files left to open under the process's limit, no X server
// listening at that name, a server that refuses the game's connection (its
// reason, from the server, is printed by Xlib above), or a server that takes
// it but gave no OpenGL 3.3 window. Where --platform chose the window
// system, the line names that system.
#include "game/report.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include "game/command_line.h"
#include "game/window_system.h"
#include "platform/linux/wayland_display.h"

namespace game {

static const char* display_end_title = "";

// One line saying that the display went away, then exit(1). `kind` names
// the display ("X", "Wayland") and `server` what serves it.
[[noreturn]] static void end_for_display_gone(const char* title, const char* kind, const char* server)
{
    std::fprintf(stderr, "%s: the %s display went away (its %s ended, or the connection to it broke); the game ends\n",
                 title, kind, server);
    std::exit(EXIT_FAILURE);
}

// One line saying that the compositor refused a request and so ended the
// connection, then exit(1).
[[noreturn]] static void end_for_refused_request(const char* title, const WaylandEnd& end)
{
    std::string error;
    if (!end.interface.empty()) error = end.interface + " error " + std::to_string(end.code);
    if (!end.message.empty()) error += (error.empty() ? "" : ": ") + end.message;
    if (!error.empty()) error = " (" + error + ")";
    std::fprintf(stderr,
                 "%s: the Wayland compositor refused a request of the game's and ended the connection%s; the game "
                 "ends\n",
                 title, error.c_str());
    std::exit(EXIT_FAILURE);
}

static int on_display_end(Display* /*display*/)
{
    end_for_display_gone(display_end_title, "X", "server");
}

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
// Fewer descriptors free than this is too few for a window: the X connection,
// GLFW's pipes and OpenGL's libraries and driver take them (Mesa's software
// renderer needs 5).
static constexpr long FEWEST_FREE_FILES = 32;
// A limit above this leaves enough free whatever is open.
static constexpr long MOST_FILES_COUNTED = 4096;
static constexpr const char* X_SOCKET_FOLDER = "/tmp/.X11-unix/X";

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The value of environment variable `name`, or nothing where it is unset or empty.
static std::optional<std::string> environment_value(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return value;
}

// What the process's limit of open files leaves for a window, when that is too few.
static std::optional<std::string> too_few_files_left()
{
    rlimit limit = {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > static_cast<rlim_t>(MOST_FILES_COUNTED)) {
        return std::nullopt;
    }
    const long most = static_cast<long>(limit.rlim_cur);
    long open_now = 0;
    for (int fd = 0; fd < most; fd++) {
        if (fcntl(fd, F_GETFD) != -1) open_now++;
    }
    const long free_now = most - open_now;
    if (free_now >= FEWEST_FREE_FILES) return std::nullopt;
    return "the game may open only " + std::to_string(free_now) + (free_now == 1 ? " more file" : " more files") +
           " (ulimit -n is " + std::to_string(most) + "), too few for the display's connection and OpenGL";
}

// Whether a local X server listens at display number `number`, in its
// abstract socket or its socket file; errno says why not when none does.
static bool x_server_listens(std::string_view number)
{
    const std::string path = X_SOCKET_FOLDER + std::string(number);
    for (const bool abstract : {true, false}) {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (path.size() + 1 >= sizeof address.sun_path) return false;
        std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
        const int error = errno;
        close(fd);
        if (connected) return true;
        errno = error;
    }
    return false;
}

// Whether Xlib can open the display now, its own lines about a refusal kept
// off standard error: it printed them once already, for GLFW's try.
static bool x_display_opens()
{
    std::fflush(stderr);
    const int kept = dup(STDERR_FILENO);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (kept >= 0 && null_fd >= 0) dup2(null_fd, STDERR_FILENO);
    Display* display = XOpenDisplay(nullptr);
    if (kept >= 0 && null_fd >= 0) dup2(kept, STDERR_FILENO);
    for (const int fd : {kept, null_fd}) {
        if (fd >= 0) close(fd);
    }
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
}

// Why no window opened on the X display `variable` (DISPLAY's value) names,
// as far as can be told.
static std::string x_display_failure(const std::string& variable)
{
    // Shown escaped: it is whatever the environment holds.
    const std::string name = shown_argument(variable);
    if (const auto few = too_few_files_left()) return *few;
    // [host]:number[.screen]; no host, or "unix", is this machine's socket.
    const std::size_t colon = variable.rfind(':');
    const std::string host = colon == std::string::npos ? "" : variable.substr(0, colon);
    const std::string number =
        colon == std::string::npos ? "" : variable.substr(colon + 1, variable.find('.', colon) - colon - 1);
    const bool local = host.empty() || host == "unix";
    if (colon == std::string::npos || number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        return "DISPLAY (\"" + name + "\") names no X display, which reads as [host]:number";
    }
    // Another machine's server is not asked again: an unreachable one takes
    // as long to fail as it took GLFW.
    if (!local) return "the X server at DISPLAY " + name + " could not be reached or refused the connection";
    if (!x_server_listens(number)) {
        return "no X server answers at DISPLAY " + name + " (" + std::strerror(errno) + ")";
    }
    if (!x_display_opens()) {
        return "the X server at DISPLAY " + name +
               " refused the connection (the lines above give its reason; is XAUTHORITY right?)";
    }
    return "the X display " + name + " takes a connection, but gave no window with OpenGL 3.3";
}

void report_no_window(const char* title)
{
    const std::optional<std::string> x_display = environment_value("DISPLAY");
    const WindowSystem chosen = chosen_window_system();
    if (chosen == X11_WINDOW_SYSTEM) {
        const std::string why = x_display ? x_display_failure(*x_display) : "DISPLAY names no X display";
        std::fprintf(stderr, "%s: could not open a window on X11, which --platform x11 asks for; %s\n", title,
                     why.c_str());
        return;
    }
    if (chosen == WAYLAND_WINDOW_SYSTEM) {
        std::fprintf(stderr,
                     "%s: could not open a window on Wayland, which --platform wayland asks for; it needs a Wayland "
                     "compositor at WAYLAND_DISPLAY (or wayland-0) with OpenGL 3.3 through EGL, and the Wayland "
                     "libraries the package recommends\n",
                     title);
        return;
    }
    if (x_display && !environment_value("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "%s: could not open a window; %s\n", title, x_display_failure(*x_display).c_str());
        return;
    }
    std::fprintf(stderr,
                 "%s: could not open a window; it needs an X11 or Wayland display with OpenGL 3.3 (is DISPLAY or "
                 "WAYLAND_DISPLAY set?)\n",
                 title);
}

void report_bad_command_line(const char* title, const char* sentence)
{
    std::fprintf(stderr, "%s: %s\n", title, sentence);
}

bool report_usage(const char* title, const char* usage)
{
    errno = 0;
    if (std::fputs(usage, stdout) >= 0 && std::fflush(stdout) == 0) return true;
    const int error = errno;
    std::fprintf(stderr, "%s: could not write its options to standard output: %s\n", title,
                 error != 0 ? std::strerror(error) : "a write failed");
    return false;
}

void watch_display_end(const char* title)
{
    display_end_title = title;
    XSetIOErrorHandler(on_display_end);
    keep_wayland_messages();
}

void end_if_display_went_away(const char* title)
{
    const WaylandEnd end = wayland_display_end();
    if (end.refused) end_for_refused_request(title, end);
    if (end.broke) end_for_display_gone(title, "Wayland", "compositor");
}

} // namespace game
