// Comparing tiles field by field, for the grid and tree tests.
#pragma once

#include "game/world.h"

namespace game {

inline bool same_tile(const Tile& a, const Tile& b)
{
    return a.type == b.type && a.sheet_cell.x == b.sheet_cell.x && a.sheet_cell.y == b.sheet_cell.y &&
           a.color.r == b.color.r && a.color.g == b.color.g && a.color.b == b.color.b && a.color.a == b.color.a;
}

// What every tree is: a wall drawn from sheet cell (0, 1) in dark green.
inline constexpr Tile EXPECTED_TREE = {WALL, {0.0f, 1.0f}, {0, 117, 44, 255}};

} // namespace game
