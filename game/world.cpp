/*
 * Holds the grid and finds the cell under a position: pixels are divided by the tile size, wrapped
 * to unsigned, then looked up. Wrapping puts cells left of or above the grid past its far end, so
 * the lookup needs no test for negatives.
 */
#include "game/world.h"

#include <cmath>

#include "game/player.h"
#include "game/tiles.h"

namespace game {

World world;

Vector2 get_player_grid_position(const Player& player)
{
    return {player.position.x / TILE_SIZE, player.position.y / TILE_SIZE};
}

// One coordinate: truncate toward zero, then reduce modulo 2^32. Done in double,
// which holds every float exactly, so large and negative values wrap correctly.
static std::uint32_t wrap_to_u32(float value)
{
    // The remainder of an infinity is NaN, and converting NaN to an integer is undefined.
    if (!std::isfinite(value)) return 0;
    constexpr double two_pow_32 = 4294967296.0;
    double wrapped = std::fmod(std::trunc(static_cast<double>(value)), two_pow_32);
    // -1.5 truncates to -1 and becomes 4294967295, outside the grid; -0.5 truncates to zero and so
    // lands in cell 0.
    if (wrapped < 0) wrapped += two_pow_32;
    return static_cast<std::uint32_t>(wrapped);
}

Vec2i vec2_to_vec2i(Vector2 v)
{
    return {wrap_to_u32(v.x), wrap_to_u32(v.y)};
}

Tile get_grid_tile(const World& world, Vec2i cell)
{
    if (cell.x >= GRID_WIDTH || cell.y >= GRID_HEIGHT) return world[0][0];
    return world[cell.x][cell.y];
}

void fill_world_grid_with_nothing(World& world)
{
    for (int x = 0; x < GRID_WIDTH; x++) {
        for (int y = 0; y < GRID_HEIGHT; y++) world[x][y] = Tile{};
    }
}

void draw_world(const World& world)
{
    for (int x = 0; x < GRID_WIDTH; x++) {
        for (int y = 0; y < GRID_HEIGHT; y++) {
            const Tile& tile = world[x][y];
            if (tile.type == NOTHING) continue;
            const Vector2 position = {static_cast<float>(x * TILE_SIZE), static_cast<float>(y * TILE_SIZE)};
            draw_tile(tile.sheet_cell, position, tile.color);
        }
    }
}

} // namespace game
