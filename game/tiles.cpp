#include "game/tiles.h"

#include <chrono>
#include <random>

namespace game {

Texture2D tilemap_image;

void load_tilemap()
{
    tilemap_image = LoadTexture(TILEMAP_PATH);
}

void unload_tilemap()
{
    UnloadTexture(tilemap_image);
}

void draw_tile(Vector2 sheet_cell, Vector2 position, Color tint)
{
    const Rectangle source = {sheet_cell.x * TILE_SIZE, sheet_cell.y * TILE_SIZE, TILE_SIZE, TILE_SIZE};
    DrawTextureRec(tilemap_image, source, position, tint);
}

void place_random_trees(World& world)
{
    // The clock's low bits and the system's entropy differ from run to run.
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    std::random_device entropy;
    std::seed_seq seed = {static_cast<unsigned>(ticks), static_cast<unsigned>(ticks >> 32), entropy()};
    std::mt19937 engine(seed);
    // uniform_int_distribution rejects out-of-range raw values, so every draw is exactly uniform.
    std::uniform_int_distribution<int> draw_0_to_99(0, 99);
    place_trees(world, [&] { return draw_0_to_99(engine); });
}

} // namespace game
