// The tile sheet texture, the drawing of one sheet cell, the tree template and
// tree scattering.
#pragma once

#include <cstdint>
#include <random>

#include <raylib.h>

#include "game/world.h"

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
inline constexpr const char* TILEMAP_PATH = "assets/tiles.png"; // relative to the working directory
inline constexpr int TREE_CHANCE_MAX_DRAW = 5;                  // a draw of 0..99 at most this gives a tree
inline constexpr int TREE_DRAW_COUNT = 100;                     // draws run from 0 to this less one

// The template of every tree.
inline constexpr Tile tree_tile = {WALL, {0.0f, 1.0f}, {0, 117, 44, 255}};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------
extern Texture2D tilemap_image;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The tile sheet at TILEMAP_PATH, read from the file once (the window's icons
// and the texture are both made from it): an image without data, once a
// warning says why, when no regular file lies there (a FIFO, which would stop
// the game until a writer came, is never waited for) or it holds no picture
// that raylib reads. UnloadImage frees it.
Image read_tile_sheet();
// Makes tilemap_image, the texture that draw_tile draws from, of `sheet`; a
// texture without id when `sheet` has no data.
void load_tilemap(const Image& sheet);
void unload_tilemap();

// Draws sheet cell `sheet_cell` (columns, rows) with its top-left corner at
// `position` (world pixels), multiplied by `tint`.
void draw_tile(Vector2 sheet_cell, Vector2 position, Color tint);

// Puts a tree into each cell for which `draw()`, a uniform integer from 0 to 99,
// gives at most TREE_CHANCE_MAX_DRAW. One draw per cell, x-major: (0, 0), (0, 1), ...
template <typename Draw>
void place_trees(World& world, Draw&& draw)
{
    for (int x = 0; x < GRID_WIDTH; x++) {
        for (int y = 0; y < GRID_HEIGHT; y++) {
            if (draw() <= TREE_CHANCE_MAX_DRAW) world[x][y] = tree_tile;
        }
    }
}

// A seed for a new layout, different from run to run.
std::uint32_t new_layout_seed();

// A uniform integer from 0 to `count` - 1 (`count` from 1 to 2^32) from the
// next 32-bit raw values of `engine`, such as std::mt19937. The standard fixes
// mt19937's raw values but not what uniform_int_distribution makes of them,
// which differs between C++ libraries, so the mapping is the game's own: a raw
// value in the last, incomplete run of `count` values is drawn again.
template <typename Engine>
std::uint32_t draw_below(Engine& engine, std::uint64_t count)
{
    constexpr std::uint64_t RAW_VALUES = std::uint64_t{1} << 32;
    const std::uint64_t usable = RAW_VALUES - RAW_VALUES % count;
    for (;;) {
        const std::uint64_t raw = engine();
        if (raw < usable) return static_cast<std::uint32_t>(raw % count);
    }
}

// Scatters trees as the layout of `seed`: the same seed gives the same trees
// with every compiler and C++ library.
void place_random_trees(World& world, std::uint32_t seed);

} // namespace game
