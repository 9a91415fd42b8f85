// The game's shared records (tiles, the grid, the player's cell address) and the
// small operations on them, plus the drawing of the grid.
#pragma once

#include <cstddef>
#include <cstdint>

#include <raylib.h>

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
inline constexpr int GRID_WIDTH = 100;  // cells along x
inline constexpr int GRID_HEIGHT = 100; // cells along y
inline constexpr int TILE_SIZE = 16;    // pixels along each edge of a cell, in the world and the sheet

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------
enum TileType : std::int64_t {
    NOTHING = 0,
    WALL = 1,
    DOOR = 2,
    FLOOR = 3,
};

// One grid cell. The all-zero tile is the empty tile.
struct Tile {
    TileType type;
    Vector2 sheet_cell; // column and row in the tile sheet, in sheet cells
    Color color;        // tint applied to the sheet cell when drawn
};

// The grid, indexed [x][y]: each x holds one column, y = 0 at the top.
struct World {
    Tile tiles[GRID_WIDTH][GRID_HEIGHT];

    Tile* operator[](std::size_t x) { return tiles[x]; }
    const Tile* operator[](std::size_t x) const { return tiles[x]; }
};

// An integer cell address. Negative coordinates wrap to large values outside the grid.
struct Vec2i {
    std::uint32_t x;
    std::uint32_t y;
};

struct Player;

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------
extern World world;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The player's position in cell units: position / 16, unrounded.
Vector2 get_player_grid_position(const Player& player);

// Truncates toward zero, then wraps modulo 2^32; a non-finite component gives 0.
Vec2i vec2_to_vec2i(Vector2 v);

// A copy of the tile at `cell`; any cell outside the grid reads as cell (0, 0).
Tile get_grid_tile(const World& world, Vec2i cell);

// Sets every cell to the empty tile.
void fill_world_grid_with_nothing(World& world);

// Draws every non-empty cell of the grid; call in camera mode.
void draw_world(const World& world);

} // namespace game
