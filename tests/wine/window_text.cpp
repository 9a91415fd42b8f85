// A Windows program for the Wine tests: prints the text of the top-level window
// titled TITLE and then of each of its controls, one a line, so that a test can
// read what a message box says. Exits with 1 when no such window is open.
// With --minimize it minimizes that window first, as its taskbar button does,
// and exits with 3 when the window is not minimized after that.
#include <cstdio>
#include <cstring>

#include <windows.h>

static void print_text(HWND window)
{
    char text[1024];
    GetWindowTextA(window, text, sizeof text);
    std::printf("%s\n", text);
}

static BOOL CALLBACK print_control(HWND control, LPARAM)
{
    print_text(control);
    return TRUE;
}

int main(int argc, char** argv)
{
    const bool minimize = argc == 3 && std::strcmp(argv[1], "--minimize") == 0;
    if (argc != 2 && !minimize) {
        std::fprintf(stderr, "usage: vask-window-text [--minimize] TITLE\n");
        return 2;
    }
    const HWND window = FindWindowA(nullptr, argv[argc - 1]);
    if (window == nullptr) return 1;
    if (minimize) {
        // The window's own thread minimizes it, as for its taskbar button.
        SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        if (!IsIconic(window)) return 3;
    }
    print_text(window);
    EnumChildWindows(window, print_control, 0);
    return 0;
}
