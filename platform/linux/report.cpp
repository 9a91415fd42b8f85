// Linux and other X11 systems: the game is started from a terminal or a
// launcher that keeps its standard error, so one line there says it; the
// layout's seed goes there too, beside raylib's own log. The options, asked
// for with --help, go to standard output, as a command's usage does.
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

void report_usage(const char* /*title*/, const char* usage)
{
    std::fputs(usage, stdout);
}

void report_layout_seed(const char* title, std::uint32_t seed)
{
    std::fprintf(stderr, "%s: layout seed %lu; --seed %lu plays this layout again\n", title,
                 static_cast<unsigned long>(seed), static_cast<unsigned long>(seed));
}

} // namespace game
