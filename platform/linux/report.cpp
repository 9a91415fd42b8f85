// Linux and other X11 systems: the game is started from a terminal or a
// launcher that keeps its standard error, so one line there says it; the
// layout's seed goes there too: platform/desktop/layout_seed_report.cpp.
// The X server can go away under a running game: a logout often ends it
// before it signals the programs, a crashed server or a dropped ssh -X
// connection too. Xlib then calls its I/O error handler, whose default prints
// two lines of its own and calls exit(1); the game's handler says it in one
// line of the game's and exits the same way, so that the handlers that exit()
// runs save a recording under way.
// The options, asked for with --help, go to standard output, as a command's
// usage does.
#include "game/report.h"

#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>

namespace game {

static const char* display_end_title = "";

static int on_display_end(Display* /*display*/)
{
    std::fprintf(stderr,
                 "%s: the X display went away (its server ended, or the connection to it broke); the game ends\n",
                 display_end_title);
    std::exit(EXIT_FAILURE);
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

void report_usage(const char* /*title*/, const char* usage)
{
    std::fputs(usage, stdout);
}

void watch_display_end(const char* title)
{
    display_end_title = title;
    XSetIOErrorHandler(on_display_end);
}

} // namespace game
