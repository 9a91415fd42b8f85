// Windows: the game is a GUI program, usually started from Explorer, where no
// one sees its standard error. The line still goes there for a terminal, and
// the same sentence shows in a message box. The layout's seed is only logged
// there, as on Linux: platform/desktop/layout_seed_report.cpp. The options,
// asked for with --help, go to standard output and into a box. The sentences
// are UTF-8 (a long argument is cut with "…"), which the box shows through
// its wide form, since the narrow one reads the system's code page.
#include "game/report.h"

#include <cctype>
#include <cstdio>
#include <string>

#include <windows.h>

#include "game/window_system.h"

namespace game {

static constexpr const char* NO_WINDOW_MESSAGE =
    "Could not open a window; the game needs a graphics driver with OpenGL 3.3.";
// --platform names a window system that only Linux has, which GLFW then
// cannot start here.
static constexpr const char* NO_SUCH_WINDOW_SYSTEM_MESSAGE =
    "Could not open a window: --platform names one of Linux's window systems; on Windows, leave it out.";

// A message box of `title` that shows `text` (UTF-8), with `icon`.
static void show_box(const char* title, const char* text, UINT icon)
{
    const auto wide = [](const char* utf8) {
        const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
        std::wstring converted(length > 0 ? static_cast<std::size_t>(length) : 1, L'\0');
        if (length > 0) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, converted.data(), length);
        return converted;
    };
    MessageBoxW(nullptr, wide(text).c_str(), wide(title).c_str(), MB_OK | icon | MB_SETFOREGROUND);
}

void report_no_window(const char* title)
{
    const char* message =
        chosen_window_system() == ANY_WINDOW_SYSTEM ? NO_WINDOW_MESSAGE : NO_SUCH_WINDOW_SYSTEM_MESSAGE;
    std::fprintf(stderr, "%s: %s\n", title, message);
    show_box(title, message, MB_ICONERROR);
}

void report_bad_command_line(const char* title, const char* sentence)
{
    std::fprintf(stderr, "%s: %s\n", title, sentence);
    // The box shows the sentence on its own, so it starts with a capital.
    std::string boxed = sentence;
    if (!boxed.empty()) boxed[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(boxed[0])));
    show_box(title, boxed.c_str(), MB_ICONERROR);
}

// A program started from Explorer has no standard output to write to; the
// box shows the options whatever became of that line.
bool report_usage(const char* title, const char* usage)
{
    std::fputs(usage, stdout);
    show_box(title, usage, MB_ICONINFORMATION);
    return true;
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
