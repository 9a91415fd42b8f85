// What one frame's drawing asks of raylib, call by call. This binary is linked
// with --wrap=DrawTextureRec, so the game's calls to DrawTextureRec reach the
// recorder below instead; raylib's own definition stays in the link, unused,
// and nothing is defined twice. No window is opened.
#include <cstddef>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"
#include "game/player.h"
#include "game/tiles.h"
#include "game/world.h"

namespace game {
namespace {

struct DrawCall {
    unsigned int texture; // texture id
    Rectangle source;     // sheet pixels
    Vector2 position;     // world pixels
    Color tint;

    bool operator==(const DrawCall& o) const
    {
        return texture == o.texture && source.x == o.source.x && source.y == o.source.y &&
               source.width == o.source.width && source.height == o.source.height && position.x == o.position.x &&
               position.y == o.position.y && tint.r == o.tint.r && tint.g == o.tint.g && tint.b == o.tint.b &&
               tint.a == o.tint.a;
    }
};

std::ostream& operator<<(std::ostream& out, const DrawCall& c)
{
    return out << "texture " << c.texture << ", source (" << c.source.x << ", " << c.source.y << ", " << c.source.width
               << ", " << c.source.height << "), at (" << c.position.x << ", " << c.position.y << "), tint ("
               << int(c.tint.r) << ", " << int(c.tint.g) << ", " << int(c.tint.b) << ", " << int(c.tint.a) << ")";
}

std::vector<DrawCall> recorded;

} // namespace
} // namespace game

// The linker sends the game's DrawTextureRec calls here; --wrap fixes the name.
extern "C" void __wrap_DrawTextureRec(Texture2D texture, Rectangle source, Vector2 position, Color tint)
{
    game::recorded.push_back({texture.id, source, position, tint});
}

namespace game {
namespace {

// A stand-in texture record: only its id has to come back in every call.
constexpr Texture2D SHEET = {77, 448, 32, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
constexpr Color PLAYER_BLUE = {0, 82, 172, 255};

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tilemap_image = SHEET;
        fill_world_grid_with_nothing(world);
        player = Player{{80.0f, 80.0f}, 0.0f, INTERACT};
        recorded.clear();
    }
    void TearDown() override { tilemap_image = Texture2D{}; }
};

// The corners, a DOOR and a FLOOR, a NOTHING cell that carries a sheet cell and
// a colour, a tree under the player and a sheet cell half a column in: exactly
// these calls, the grid column by column and each column top down, the figure last.
TEST_F(DrawingTest, OneCallPerNonEmptyCellInGridOrderThenThePlayer)
{
    world[0][0] = {WALL, {2.0f, 0.0f}, {10, 20, 30, 255}};
    world[99][0] = {DOOR, {4.0f, 1.0f}, {40, 50, 60, 70}};
    world[0][99] = {FLOOR, {5.0f, 0.0f}, {80, 90, 100, 255}};
    world[99][99] = tree_tile;
    world[40][50] = {NOTHING, {3.0f, 1.0f}, {9, 9, 9, 9}};
    world[5][5] = tree_tile;
    world[10][20] = {WALL, {0.5f, 1.0f}, {255, 255, 255, 255}};

    draw();

    const DrawCall expected[] = {
        {77, {32, 0, 16, 16}, {0, 0}, {10, 20, 30, 255}},        // [0][0]
        {77, {80, 0, 16, 16}, {0, 1584}, {80, 90, 100, 255}},    // [0][99], FLOOR
        {77, {0, 16, 16, 16}, {80, 80}, {0, 117, 44, 255}},      // [5][5], the tree under the player
        {77, {8, 16, 16, 16}, {160, 320}, {255, 255, 255, 255}}, // [10][20], sheet cell (0.5, 1)
        {77, {64, 16, 16, 16}, {1584, 0}, {40, 50, 60, 70}},     // [99][0], DOOR
        {77, {0, 16, 16, 16}, {1584, 1584}, {0, 117, 44, 255}},  // [99][99]
        {77, {432, 0, 16, 16}, {80, 80}, PLAYER_BLUE},           // the player
    };
    ASSERT_EQ(recorded.size(), std::size(expected));
    for (std::size_t i = 0; i < recorded.size(); i++) EXPECT_EQ(recorded[i], expected[i]) << "call " << i;
}

TEST_F(DrawingTest, EmptyGridDrawsOnlyThePlayerWhereverItStands)
{
    player.position = {-32.0f, 1600.0f};
    player.mode = ATTACK;
    player.move_timer = 0.1f;
    draw();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], (DrawCall{77, {432, 0, 16, 16}, {-32, 1600}, PLAYER_BLUE}));
}

// Every cell filled, its own column and row as its sheet cell, and every
// seventh left NOTHING: each drawn cell comes once, at 16 times its address, in
// grid order.
TEST_F(DrawingTest, FullGridEveryNonEmptyCellOnceAtItsPlace)
{
    const TileType kinds[] = {WALL, DOOR, FLOOR};
    int non_empty = 0;
    for (int x = 0; x < GRID_WIDTH; x++) {
        for (int y = 0; y < GRID_HEIGHT; y++) {
            const int index = x * GRID_HEIGHT + y;
            const TileType type = index % 7 == 3 ? NOTHING : kinds[index % 3];
            world[x][y] = {type, {float(x), float(y)}, {1, 2, 3, 255}};
            non_empty += type != NOTHING;
        }
    }

    draw();

    ASSERT_EQ(recorded.size(), std::size_t(non_empty) + 1);
    int previous = -1;
    for (std::size_t i = 0; i + 1 < recorded.size(); i++) {
        const DrawCall& call = recorded[i];
        const int x = int(call.source.x) / TILE_SIZE, y = int(call.source.y) / TILE_SIZE;
        ASSERT_EQ(call.position.x, call.source.x) << call;
        ASSERT_EQ(call.position.y, call.source.y) << call;
        const int index = x * GRID_HEIGHT + y;
        ASSERT_GT(index, previous) << "out of grid order: " << call;
        ASSERT_NE(index % 7, 3) << "an empty cell was drawn: " << call;
        previous = index;
    }
    EXPECT_EQ(recorded.back(), (DrawCall{77, {432, 0, 16, 16}, {80, 80}, PLAYER_BLUE}));
}

} // namespace
} // namespace game
