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
// sentence.
// The options, asked for with --help, go to standard output, as a command's
// usage does.
#include "game/report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <X11/Xlib.h>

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

static int on_display_end(Display* /*display*/)
{
    end_for_display_gone(display_end_title, "X", "server");
}

void report_no_window(const char* title)
{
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
}

void end_if_display_went_away(const char* title)
{
    if (wayland_display_broke()) end_for_display_gone(title, "Wayland", "compositor");
}

} // namespace game
