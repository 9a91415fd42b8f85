// The baseline for the game's whole-process figures: plain raylib that opens the
// game's window, loads its tile sheet and, every frame at the game's frame-rate
// target, draws a given number of tree cells and the player figure under the
// game's camera, from a flat list made once, then the frame counter and one
// fixed line of text as long as the game's status line at the start, where the
// game draws them. It quits on Escape or the close button, as the game does.
//
// Argument: the number of tree cells (default: the game's expected tree count).
// The cells are spread over the grid like the game's trees, with a fixed seed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include <raylib.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

// Read for their constants only: none of the game's code runs here.
#include "game/game.h"
#include "game/player.h"
#include "game/tiles.h"
#include "game/world.h"

namespace {

constexpr int CELL_COUNT = game::GRID_WIDTH * game::GRID_HEIGHT;
constexpr int DEFAULT_TREES = CELL_COUNT * (game::TREE_CHANCE_MAX_DRAW + 1) / 100;
constexpr unsigned LAYOUT_SEED = 7; // one layout for every run
// The game's status line at the start, as fixed text: the same glyphs to draw,
// none of the game's work to make them.
constexpr const char* STATUS_TEXT = "POS: [5, 5] : NOTHING | MODE: INTERACT";

struct TextureDraw {
    Rectangle source;
    Vector2 position;
    Color tint;
};

Rectangle sheet_rect(Vector2 sheet_cell)
{
    constexpr float size = game::TILE_SIZE;
    return {sheet_cell.x * size, sheet_cell.y * size, size, size};
}

// `trees` distinct cells in the grid's x-major order, then the player.
std::vector<TextureDraw> make_draws(int trees)
{
    std::vector<int> cells(CELL_COUNT);
    std::iota(cells.begin(), cells.end(), 0);
    std::mt19937 engine(LAYOUT_SEED);
    std::shuffle(cells.begin(), cells.end(), engine);
    cells.resize(static_cast<std::size_t>(trees));
    std::sort(cells.begin(), cells.end()); // index = x * GRID_HEIGHT + y

    std::vector<TextureDraw> draws;
    draws.reserve(cells.size() + 1);
    for (int cell : cells) {
        const float x = static_cast<float>(cell / game::GRID_HEIGHT * game::TILE_SIZE);
        const float y = static_cast<float>(cell % game::GRID_HEIGHT * game::TILE_SIZE);
        draws.push_back({sheet_rect(game::tree_tile.sheet_cell), {x, y}, game::tree_tile.color});
    }
    draws.push_back({sheet_rect(game::PLAYER_SHEET_CELL), game::PLAYER_START, game::PLAYER_TINT});
    return draws;
}

struct Scene {
    Texture2D sheet;
    std::vector<TextureDraw> draws;
    Camera2D camera;
};

void draw_frame(void* data)
{
    const Scene& scene = *static_cast<const Scene*>(data);
    BeginDrawing();
    ClearBackground(game::BACKGROUND_COLOR);
    BeginMode2D(scene.camera);
    for (const TextureDraw& draw : scene.draws) DrawTextureRec(scene.sheet, draw.source, draw.position, draw.tint);
    EndMode2D();
    DrawFPS(game::FPS_X, game::FPS_Y);
    DrawText(STATUS_TEXT, game::STATUS_X, game::STATUS_Y, game::STATUS_FONT_SIZE, game::STATUS_COLOR);
    EndDrawing();
}

} // namespace

int main(int argc, char** argv)
{
    int trees = DEFAULT_TREES;
    if (argc > 1) trees = std::clamp(std::atoi(argv[1]), 0, CELL_COUNT);

    InitWindow(game::WINDOW_WIDTH, game::WINDOW_HEIGHT, game::WINDOW_TITLE);
    if (!IsWindowReady()) {
        std::fputs("vask-bare-game: could not open a window\n", stderr);
        return EXIT_FAILURE;
    }
    SetTargetFPS(game::TARGET_FPS);
    // Static: in a web page the frames run after main has returned.
    static Scene scene;
    scene.sheet = LoadTexture(game::TILEMAP_PATH);
    scene.draws = make_draws(trees);
    scene.camera.offset = {game::WINDOW_WIDTH / 2.0f, game::WINDOW_HEIGHT / 2.0f};
    scene.camera.target = {game::PLAYER_START.x + game::CAMERA_TARGET_SHIFT.x,
                           game::PLAYER_START.y + game::CAMERA_TARGET_SHIFT.y};
    scene.camera.zoom = game::CAMERA_ZOOM;

#ifdef __EMSCRIPTEN__
    // As in the game's web build: the browser calls one frame per display
    // frame, and raylib's frame-rate wait is dropped.
    SetTargetFPS(0);
    emscripten_set_main_loop_arg(draw_frame, &scene, 0, true);
#else
    while (!WindowShouldClose()) draw_frame(&scene);
#endif

    UnloadTexture(scene.sheet);
    // Like the game, leaves the window and its context to the end of the process.
    return EXIT_SUCCESS;
}
