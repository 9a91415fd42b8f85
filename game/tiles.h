// The tile sheet texture, the drawing of one sheet cell, the tree template and
// tree scattering.
#pragma once

#include <raylib.h>

#include "game/world.h"

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
inline constexpr const char* TILEMAP_PATH = "assets/tiles.png"; // relative to the working directory
inline constexpr int TREE_CHANCE_MAX_DRAW = 5;                  // a draw of 0..99 at most this gives a tree

// The template of every tree.
inline constexpr Tile tree_tile = {WALL, {0.0f, 1.0f}, {0, 117, 44, 255}};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------
extern Texture2D tilemap_image;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void load_tilemap();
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

// Scatters trees with a random source seeded anew in every run.
void place_random_trees(World& world);

} // namespace game
