// Linux and other X11 systems: the game is started from a terminal or a
// launcher that keeps its standard error, so one line there says it. The
// layout's seed goes there too: platform/desktop/layout_seed_report.cpp.
#include "game/report.h"

#include <cstdio>

namespace game {

void report_no_window(const char* title)
{
    std::fprintf(stderr, "%s: could not open a window; it needs an X11 display with OpenGL 3.3 (is DISPLAY set?)\n",
                 title);
}

void report_bad_command_line(const char* title, const char* sentence)
{
    std::fprintf(stderr, "%s: %s\n", title, sentence);
}

} // namespace game
