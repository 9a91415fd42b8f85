// The web: the page checks for WebGL before it starts the game and shows its
// own sentence in place of the canvas; what reaches here goes to the browser's
// console, where the module's standard error is written. A command line the
// game cannot read comes from the page's address (?seed=N): its sentence goes
// to the console and, whole, to the page (as Module.badCommandLine), which
// shows it in place of the canvas when the game exits with status 2. The
// game's version, then the layout's seed, with the address that replays it,
// go to the console's log.
#include "game/report.h"

#include <cstdio>

#include <emscripten/emscripten.h>

namespace game {

void report_no_window(const char* title)
{
    std::fprintf(stderr, "%s: could not open the canvas; the game needs WebGL\n", title);
}

void report_bad_command_line(const char* title, const char* sentence)
{
    std::fprintf(stderr, "%s: %s\n", title, sentence);
    EM_ASM({ Module["badCommandLine"] = UTF8ToString($0); }, sentence);
}

// The console takes every line.
bool report_usage(const char* /*title*/, const char* usage)
{
    std::fputs(usage, stdout);
    return true;
}

// The canvas goes with the page, and the game with it.
void watch_display_end(const char* /*title*/)
{
}

void end_if_display_went_away(const char* /*title*/)
{
}

void report_version(const char* title, const char* version)
{
    std::printf("%s %s\n", title, version);
}

void report_layout_seed(const char* title, std::uint32_t seed)
{
    std::printf("%s: layout seed %lu; ?seed=%lu in the page's address plays this layout again\n", title,
                static_cast<unsigned long>(seed), static_cast<unsigned long>(seed));
}

} // namespace game
