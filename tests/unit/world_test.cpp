/*
 * Checks the conversion from pixel positions to grid cells and the reads of the world grid by
 * cell. The first two tests run tables of inputs through the position and vector conversions. The
 * remaining ones share a fixture that clears a grid and plants two known tiles before each test,
 * then read it inside, outside and after a refill.
 */
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "game/player.h"
#include "game/tiles.h"
#include "game/world.h"
#include "tests/unit/tile_checks.h"

namespace game {
namespace {

const Tile door_tile = {DOOR, {3.0f, 0.0f}, {1, 2, 3, 4}};

TEST(PlayerGridPosition, DividesPixelsBySixteen)
{
    struct Case {
        Vector2 position;
        Vector2 cell;
    };
    // Each expected value is exact in a float, so EXPECT_EQ can compare without a tolerance:
    // 16000000 / 16 = 1000000.
    const Case cases[] = {
        {{80, 80}, {5, 5}},
        {{-16, 32}, {-1, 2}},
        {{0, 0}, {0, 0}},
        {{1584, 1600}, {99, 100}},
        {{16000000, -16000000}, {1000000, -1000000}},
    };
    for (const Case& c : cases) {
        const Player p = {c.position, 0.0f, INTERACT};
        const Vector2 cell = get_player_grid_position(p);
        EXPECT_EQ(cell.x, c.cell.x) << "position " << c.position.x;
        EXPECT_EQ(cell.y, c.cell.y) << "position " << c.position.y;
    }
}

TEST(Vec2ToVec2i, TruncatesTowardZeroAndWrapsNegatives)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vector2 v;
        std::uint32_t x, y;
    };
    // The fraction goes first, then the value is taken modulo 2^32: -0.5 gives 0, while -100 gives
    // 4294967296 - 100 = 4294967196. Infinities and NaN give 0.
    const Case cases[] = {
        {{5.9f, 0.2f}, 5, 0},
        {{-0.5f, 99.9f}, 0, 99},
        {{-1.0f, 3.0f}, 4294967295u, 3},
        {{-100.0f, 100.0f}, 4294967196u, 100},
        {{-1000000.0f, 1000000.0f}, 4294967296u - 1000000u, 1000000},
        {{4294967296.0f, 8589934592.0f + 65536.0f}, 0, 65536}, // 2^32 wraps to 0
        {{inf, -inf}, 0, 0},
        {{nan, 7.0f}, 0, 7},
    };
    for (const Case& c : cases) {
        const Vec2i cell = vec2_to_vec2i(c.v);
        EXPECT_EQ(cell.x, c.x) << "x of (" << c.v.x << ", " << c.v.y << ")";
        EXPECT_EQ(cell.y, c.y) << "y of (" << c.v.x << ", " << c.v.y << ")";
    }
}

class GridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fill must come first, as it would wipe the two planted tiles.
        fill_world_grid_with_nothing(grid);
        grid[99][99] = door_tile;
        grid[5][7] = tree_tile;
    }
    World grid;
};

TEST_F(GridTest, InsideCellsReadTheirOwnTile)
{
    EXPECT_TRUE(same_tile(get_grid_tile(grid, {99, 99}), door_tile));
    EXPECT_TRUE(same_tile(get_grid_tile(grid, {5, 7}), tree_tile));
    // The transposed cell must be empty, which catches x and y being swapped in the lookup.
    EXPECT_TRUE(same_tile(get_grid_tile(grid, {7, 5}), Tile{}));
}

TEST_F(GridTest, OutsideCellsReadAsCellZeroZero)
{
    // 4294967295 is what vec2_to_vec2i gives for -1, so these cover cells left of and above the
    // grid too.
    const Vec2i outside[] = {{100, 0}, {0, 100}, {100, 5}, {4294967295u, 3}, {4294967295u, 4294967295u}};
    for (const Tile& corner : {Tile{}, tree_tile, door_tile}) {
        grid[0][0] = corner;
        for (const Vec2i cell : outside) {
            EXPECT_TRUE(same_tile(get_grid_tile(grid, cell), corner)) << "cell " << cell.x << ", " << cell.y;
        }
    }
}

TEST_F(GridTest, OutsideReadsAsFullTreeWhenCornerHoldsOne)
{
    grid[0][0] = tree_tile;
    EXPECT_TRUE(same_tile(get_grid_tile(grid, {100, 5}), EXPECTED_TREE));
}

TEST_F(GridTest, FillClearsEveryCellAndField)
{
    // SetUp has already cleared the grid, so every cell is overwritten here to give the second
    // fill something to clear.
    for (int x = 0; x < GRID_WIDTH; x++) {
        for (int y = 0; y < GRID_HEIGHT; y++) grid[x][y] = Tile{FLOOR, {float(x), float(y)}, {1, 1, 1, 1}};
    }
    fill_world_grid_with_nothing(grid);
    for (int x = 0; x < GRID_WIDTH; x++) {
        for (int y = 0; y < GRID_HEIGHT; y++) ASSERT_TRUE(same_tile(grid[x][y], Tile{})) << x << ", " << y;
    }
}

} // namespace
} // namespace game
