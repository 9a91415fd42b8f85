// Draws the text given as its argument the way the game draws its status line
// (default font, size 20, at window pixel (5, 25), in the status red), so that
// tests can compare the game's pixels with raylib's own rendering.
#include <cstdio>

#include <raylib.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s TEXT\n", argv[0]);
        return 2;
    }
    InitWindow(1280, 720, "Vask text reference");
    if (!IsWindowReady()) return 1;
    SetTargetFPS(60);
    while (!WindowShouldClose()) {
        BeginDrawing();
        ClearBackground({0, 0, 0, 255});
        DrawText(argv[1], 5, 25, 20, {230, 41, 55, 255});
        EndDrawing();
    }
    CloseWindow();
    return 0;
}
