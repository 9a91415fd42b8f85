#include "game/tiles.h"

#include <chrono>
#include <filesystem>
#include <random>
#include <system_error>

namespace game {

Texture2D tilemap_image;

bool tile_sheet_is_a_file()
{
    // raylib opens whatever lies at the path, and opening a FIFO waits for a
    // writer, for ever if none comes.
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::status(TILEMAP_PATH, error));
}

void load_tilemap()
{
    // Anything but a regular file (or a link to one) is a missing sheet, told
    // in raylib's own words for that.
    if (!tile_sheet_is_a_file()) {
        TraceLog(LOG_WARNING, "FILEIO: [%s] Failed to open file", TILEMAP_PATH);
        tilemap_image = {};
        return;
    }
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

std::uint32_t new_layout_seed()
{
    // The clock's low bits and the system's entropy differ from run to run.
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    std::random_device entropy;
    std::seed_seq mix = {static_cast<unsigned>(ticks), static_cast<unsigned>(ticks >> 32), entropy()};
    std::uint32_t seed = 0;
    mix.generate(&seed, &seed + 1);
    return seed;
}

void place_random_trees(World& world, std::uint32_t seed)
{
    std::mt19937 engine(seed);
    place_trees(world, [&] { return static_cast<int>(draw_below(engine, TREE_DRAW_COUNT)); });
}

} // namespace game
