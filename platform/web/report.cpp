// The web: the page checks for WebGL before it starts the game and shows its
// own sentence in place of the canvas; what reaches here goes to the browser's
// console, where the module's standard error is written.
#include "game/report.h"

#include <cstdio>

namespace game {

void report_no_window(const char* title)
{
    std::fprintf(stderr, "%s: could not open the canvas; the game needs WebGL\n", title);
}

} // namespace game
