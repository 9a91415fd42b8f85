// The browser tests' text reference: draws the text given in the page's query
// string (?text=...) the way the game draws its status line (default font, size
// 20, at canvas pixel (5, 25), in the status red), so that the tests can compare
// the game's pixels with raylib's own rendering in the same browser.
#include <cstdlib>
#include <string>

#include <emscripten/emscripten.h>
#include <raylib.h>

namespace {

std::string text;

void draw_frame()
{
    BeginDrawing();
    ClearBackground({0, 0, 0, 255});
    DrawText(text.c_str(), 5, 25, 20, {230, 41, 55, 255});
    EndDrawing();
}

} // namespace

int main()
{
    text = emscripten_run_script_string("new URLSearchParams(location.search).get('text') || ''");
    InitWindow(1280, 720, "Vask text reference");
    if (!IsWindowReady()) emscripten_force_exit(EXIT_FAILURE);
    SetTargetFPS(60);
    emscripten_set_main_loop(draw_frame, 0, true);
    return EXIT_SUCCESS;
}
