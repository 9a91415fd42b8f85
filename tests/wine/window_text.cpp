// A Windows program for the Wine tests: prints the text of the top-level window
// titled TITLE and then of each of its controls, one a line, so that a test can
// read what a message box says. Exits with 1 when no such window is open.
#include <cstdio>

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
    if (argc != 2) {
        std::fprintf(stderr, "usage: vask-window-text TITLE\n");
        return 2;
    }
    const HWND window = FindWindowA(nullptr, argv[1]);
    if (window == nullptr) return 1;
    print_text(window);
    EnumChildWindows(window, print_control, 0);
    return 0;
}
