// The game's own frames in a real window, in this process: a world set up here,
// drawn by run_frame, read back from the X server and compared cell by cell with
// what the world, the tile sheet and the tints predict; and the frame times
// that movement reads over about two seconds of play.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"
#include "game/player.h"
#include "game/tiles.h"
#include "game/world.h"
#include "tests/window/harness.h"
#include "tests/window/screen.h"
#include "tools/tilesheet.h"

namespace game::testing {
namespace {

// Opens the window and starts a run, once for every test of this process.
bool game_started()
{
    static const bool started = [] {
        if (!open_window()) return false;
        start_run(new_layout_seed());
        return true;
    }();
    return started;
}

// ---------------------------------------------------------------------------
// The predicted picture
// ---------------------------------------------------------------------------

// `tint` times the sheet's pixel, laid over `below` by its alpha, as 8-bit channels.
Rgb blend(Rgb below, Color sheet, Color tint)
{
    const double alpha = sheet.a / 255.0 * (tint.a / 255.0);
    auto channel = [&](unsigned char s, unsigned char t, unsigned char b) {
        return static_cast<std::uint8_t>(std::lround(s / 255.0 * (t / 255.0) * alpha * 255.0 + b * (1.0 - alpha)));
    };
    return {channel(sheet.r, tint.r, below.r), channel(sheet.g, tint.g, below.g), channel(sheet.b, tint.b, below.b)};
}

// The colour that sheet cell `sheet_cell`, tinted, gives pixel `px`, `py` (0..15)
// of the world cell it is drawn into, over `below`.
Rgb draw_cell_pixel(Rgb below, const TileSheet& sheet, Vector2 sheet_cell, Color tint, int px, int py)
{
    // A fractional sheet cell starts its source part of the way into a cell.
    const int sx = static_cast<int>(sheet_cell.x * TILE_SIZE) + px;
    const int sy = static_cast<int>(sheet_cell.y * TILE_SIZE) + py;
    return blend(below, tile_sheet_pixel(sheet, sx, sy), tint);
}

// The world pixel under the middle of window pixel `x`, `y` with the player at
// `player_cell`: the view's middle is the middle of the player's cell, at zoom 2.
struct WorldPixel {
    int cell_x, cell_y; // the grid cell, outside the grid too
    int x, y;           // 0..15 within the cell
};

WorldPixel world_pixel(const Screenshot& shot, int x, int y, Vec2i player_cell)
{
    const int world_x = static_cast<int>(std::floor((x + 0.5 - shot.width / 2.0) / 2.0)) +
                        static_cast<int>(player_cell.x) * TILE_SIZE + TILE_SIZE / 2;
    const int world_y = static_cast<int>(std::floor((y + 0.5 - shot.height / 2.0) / 2.0)) +
                        static_cast<int>(player_cell.y) * TILE_SIZE + TILE_SIZE / 2;
    const int cell_x = static_cast<int>(std::floor(world_x / double(TILE_SIZE)));
    const int cell_y = static_cast<int>(std::floor(world_y / double(TILE_SIZE)));
    return {cell_x, cell_y, world_x - cell_x * TILE_SIZE, world_y - cell_y * TILE_SIZE};
}

// What a world pixel shows: black, then the grid's cell if it is not NOTHING,
// then the figure in its own cell.
Rgb predicted_pixel(const TileSheet& sheet, WorldPixel at, Vec2i player_cell)
{
    Rgb c = BACKGROUND;
    if (at.cell_x >= 0 && at.cell_x < GRID_WIDTH && at.cell_y >= 0 && at.cell_y < GRID_HEIGHT) {
        const Tile& tile = world[at.cell_x][at.cell_y];
        if (tile.type != NOTHING) c = draw_cell_pixel(c, sheet, tile.sheet_cell, tile.color, at.x, at.y);
    }
    if (at.cell_x == int(player_cell.x) && at.cell_y == int(player_cell.y)) {
        c = draw_cell_pixel(c, sheet, PLAYER_SHEET_CELL, PLAYER_TINT, at.x, at.y);
    }
    return c;
}

bool near(Rgb a, Rgb b)
{
    constexpr int TOLERANCE = 3; // the renderer's rounding of the tint product
    return std::abs(a.r - b.r) <= TOLERANCE && std::abs(a.g - b.g) <= TOLERANCE && std::abs(a.b - b.b) <= TOLERANCE;
}

std::string rgb_text(Rgb c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// The world cells whose window pixels differ from the prediction, one line per
// cell with its first wrong pixel; empty when the frame is as predicted. The
// counter's and the status line's corner is left out.
std::vector<std::string> wrong_cells(const Screenshot& shot, const TileSheet& sheet, Vec2i player_cell)
{
    std::vector<std::string> wrong;
    std::vector<std::pair<int, int>> seen;
    for (int y = 0; y < shot.height; y++) {
        for (int x = 0; x < shot.width; x++) {
            if (x < TEXT_RIGHT && y < TEXT_BOTTOM) continue;
            const WorldPixel at = world_pixel(shot, x, y, player_cell);
            const Rgb expected = predicted_pixel(sheet, at, player_cell);
            const Rgb got = shot.at(x, y);
            if (near(got, expected)) continue;
            if (std::find(seen.begin(), seen.end(), std::pair{at.cell_x, at.cell_y}) != seen.end()) continue;
            seen.emplace_back(at.cell_x, at.cell_y);
            wrong.push_back("cell [" + std::to_string(at.cell_x) + "][" + std::to_string(at.cell_y) + "]: pixel " +
                            std::to_string(x) + ", " + std::to_string(y) + " is " + rgb_text(got) + ", expected " +
                            rgb_text(expected));
        }
    }
    return wrong;
}

// ---------------------------------------------------------------------------
// The world
// ---------------------------------------------------------------------------

// The four places the player stands, each showing one corner of the grid and
// the open space beyond two of its edges.
constexpr Vec2i VIEWS[] = {{2, 2}, {97, 2}, {2, 97}, {97, 97}};

// Trees around the edge and scattered inside; the corners and a few cells near
// the first view hold other kinds, sheet cells and tints.
void build_world()
{
    fill_world_grid_with_nothing(world);
    for (int x = 0; x < GRID_WIDTH; x++) {
        for (int y = 0; y < GRID_HEIGHT; y++) {
            const bool edge = x == 0 || y == 0 || x == GRID_WIDTH - 1 || y == GRID_HEIGHT - 1;
            if (edge || (x * 7 + y * 13) % 17 == 0) world[x][y] = tree_tile;
        }
    }
    world[0][0] = {WALL, PLAYER_SHEET_CELL, {200, 120, 40, 255}};
    world[99][0] = {DOOR, {0.0f, 1.0f}, {255, 255, 255, 255}};
    world[0][99] = {FLOOR, {0.0f, 1.0f}, {90, 200, 250, 128}};
    world[99][99] = {WALL, {0.5f, 1.0f}, {255, 200, 0, 255}};
    world[1][1] = {NOTHING, {0.0f, 1.0f}, {255, 0, 0, 255}};
    world[4][1] = {DOOR, {0.5f, 1.0f}, {255, 0, 255, 255}};
    world[1][4] = {FLOOR, {0.0f, 1.0f}, {0, 255, 255, 255}};
    // A tree under the figure in every view.
    for (const Vec2i cell : VIEWS) world[cell.x][cell.y] = tree_tile;
}

void save_failure(const Screenshot& shot, const std::string& name)
{
    const std::filesystem::path dir = VASK_FAILURE_DIR;
    std::filesystem::create_directories(dir);
    const std::string path = (dir / ("FramePicture." + name + ".png")).string();
    if (save_png(shot, path)) std::printf("screenshot kept: %s\n", path.c_str());
}

TEST(FramePicture, EveryCellAsTheWorldAndTintsPredict)
{
    ASSERT_TRUE(game_started());
    const TileSheetParse parse = load_tile_sheet(std::string(VASK_SOURCE_DIR) + "/assets/tiles.txt");
    ASSERT_TRUE(parse.ok) << describe_tile_sheet_error("tiles.txt", parse);
    build_world();

    // The first frames of a new window may take longer to reach the server.
    milliseconds timeout = START_TIMEOUT;
    for (const Vec2i cell : VIEWS) {
        const std::string name = std::to_string(cell.x) + "_" + std::to_string(cell.y);
        SCOPED_TRACE("player at cell " + name);
        player.position = {float(cell.x * TILE_SIZE), float(cell.y * TILE_SIZE)};
        // The server may show a frame late under load: the same frame is drawn
        // again until one is read back as predicted, for a few seconds at most.
        Screenshot shot;
        std::vector<std::string> wrong;
        const bool drawn = wait_until(
            [&] {
                run_frame();
                shot = capture_own_window(WINDOW_TITLE);
                if (shot.width != WINDOW_WIDTH || shot.height != WINDOW_HEIGHT) {
                    wrong = {"the window is " + std::to_string(shot.width) + " x " + std::to_string(shot.height)};
                    return false;
                }
                wrong = wrong_cells(shot, parse.sheet, cell);
                return wrong.empty();
            },
            timeout);
        timeout = FRAME_TIMEOUT;
        if (drawn) continue;
        std::ostringstream report;
        for (std::size_t i = 0; i < wrong.size() && i < 12; i++) report << "\n  " << wrong[i];
        ADD_FAILURE() << wrong.size() << " cells differ from the prediction:" << report.str();
        save_failure(shot, name);
    }
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// What the game controls of its frame times: it asks raylib for 60 frames a
// second, so no frame is shorter than a sixtieth of a second (a loaded machine
// only makes frames longer). What movement does with a long frame is a unit
// test's (MovementTest). How long the frames last by the clock follows the
// machine's load and is only printed.
TEST(FramePacing, NoFrameIsShorterThanASixtiethTargetAllows)
{
    ASSERT_TRUE(game_started());
    constexpr int WARM_UP_FRAMES = 10;
    constexpr int FRAMES = 120; // about two seconds
    // raylib waits out the rest of each frame until its target; the margin is
    // for the rounding of its clock's figures only.
    constexpr double SHORTEST_FRAME_S = 0.99 / TARGET_FPS;

    std::vector<double> wall_ms, reported_ms;
    auto last = std::chrono::steady_clock::now();
    for (int frame = 0; frame < WARM_UP_FRAMES + FRAMES; frame++) {
        // The player walks along a row, so the status line changes as in play.
        player.position = {float((5 + frame % 20) * TILE_SIZE), float(5 * TILE_SIZE)};
        run_frame();
        const auto now = std::chrono::steady_clock::now();
        const float reported = GetFrameTime();
        if (frame >= WARM_UP_FRAMES) {
            wall_ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            reported_ms.push_back(reported * 1000.0);
            ASSERT_GE(reported, SHORTEST_FRAME_S)
                << "frame " << frame << " is shorter than the target of " << TARGET_FPS << " frames a second allows";
        }
        last = now;
    }

    std::printf("median frame: %.2f ms by GetFrameTime, %.2f ms by the clock, over %d frames\n", median(reported_ms),
                median(wall_ms), FRAMES);
}

} // namespace
} // namespace game::testing
