// Windows: the game is a GUI program, usually started from Explorer, where no
// one sees its standard error. The line still goes there for a terminal, and
// the same sentence shows in a message box. The layout's seed is only logged
// there, as on Linux: platform/desktop/layout_seed_report.cpp.
#include "game/report.h"

#include <cctype>
#include <cstdio>
#include <string>

#include <windows.h>

namespace game {

static constexpr const char* NO_WINDOW_MESSAGE =
    "Could not open a window; the game needs a graphics driver with OpenGL 3.3.";

void report_no_window(const char* title)
{
    std::fprintf(stderr, "%s: %s\n", title, NO_WINDOW_MESSAGE);
    MessageBoxA(nullptr, NO_WINDOW_MESSAGE, title, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void report_bad_command_line(const char* title, const char* sentence)
{
    std::fprintf(stderr, "%s: %s\n", title, sentence);
    // The box shows the sentence on its own, so it starts with a capital.
    std::string boxed = sentence;
    if (!boxed.empty()) boxed[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(boxed[0])));
    MessageBoxA(nullptr, boxed.c_str(), title, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// The display stays as long as the session, whose end comes to the window
// (platform/windows/close_signals.cpp).
void watch_display_end(const char* /*title*/)
{
}

void end_if_display_went_away(const char* /*title*/)
{
}

} // namespace game
