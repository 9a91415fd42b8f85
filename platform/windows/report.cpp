// Windows: the game is a GUI program, usually started from Explorer, where no
// one sees its standard error. The line still goes there for a terminal, and
// the same sentence shows in a message box.
#include "game/report.h"

#include <cstdio>

#include <windows.h>

namespace game {

static constexpr const char* NO_WINDOW_MESSAGE =
    "Could not open a window; the game needs a graphics driver with OpenGL 3.3.";

void report_no_window(const char* title)
{
    std::fprintf(stderr, "%s: %s\n", title, NO_WINDOW_MESSAGE);
    MessageBoxA(nullptr, NO_WINDOW_MESSAGE, title, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

} // namespace game
