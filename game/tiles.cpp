#include "game/tiles.h"

#include <chrono>
#include <random>

#include "game/read_file.h"

namespace game {

Texture2D tilemap_image;

Image read_tile_sheet()
{
    // Anything but a regular file (or a link to one) is a missing sheet, told
    // in raylib's own words for that. raylib would open whatever lies at the
    // path, and opening a FIFO waits for a writer, for ever if none comes.
    const auto bytes = read_regular_file(TILEMAP_PATH);
    if (!bytes) {
        TraceLog(LOG_WARNING, "FILEIO: [%s] Failed to open file", TILEMAP_PATH);
        return Image{};
    }
    // raylib says what is wrong with bytes that hold no picture it reads.
    return LoadImageFromMemory(GetFileExtension(TILEMAP_PATH), bytes->data(), static_cast<int>(bytes->size()));
}

void load_tilemap(const Image& sheet)
{
    tilemap_image = sheet.data != nullptr ? LoadTextureFromImage(sheet) : Texture2D{};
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
