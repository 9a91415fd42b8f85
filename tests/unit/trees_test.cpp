#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/tiles.h"
#include "game/world.h"
#include "tests/layouts/layouts.h"
#include "tests/unit/tile_checks.h"

namespace game {
namespace {

int count_trees(const World& grid)
{
    int trees = 0;
    for (int x = 0; x < GRID_WIDTH; x++) {
        for (int y = 0; y < GRID_HEIGHT; y++) trees += grid[x][y].type == WALL;
    }
    return trees;
}

class TreesTest : public ::testing::Test {
protected:
    void SetUp() override { fill_world_grid_with_nothing(grid); }
    World grid;
};

TEST_F(TreesTest, DrawOfFiveGivesATreeAndSixDoesNot)
{
    struct Case {
        int draw;
        bool tree;
    };
    const Case cases[] = {{0, true}, {5, true}, {6, false}, {99, false}};
    for (const Case& c : cases) {
        SetUp();
        place_trees(grid, [&] { return c.draw; });
        EXPECT_EQ(count_trees(grid), c.tree ? GRID_WIDTH * GRID_HEIGHT : 0) << "draw " << c.draw;
    }
}

TEST_F(TreesTest, TreeIsACopyOfTheTemplate)
{
    place_trees(grid, [] { return 0; });
    EXPECT_TRUE(same_tile(grid[42][17], EXPECTED_TREE));
}

TEST_F(TreesTest, OneDrawPerCellInXMajorOrder)
{
    // Draw number n gives a tree exactly when n is the index of one of the chosen cells.
    int draws = 0;
    const int x_major_index_of_5_5 = 5 * GRID_HEIGHT + 5;
    const int x_major_index_of_0_1 = 1;
    const int x_major_index_of_2_0 = 2 * GRID_HEIGHT;
    place_trees(grid, [&] {
        const int n = draws++;
        return n == 0 || n == x_major_index_of_0_1 || n == x_major_index_of_5_5 || n == x_major_index_of_2_0 ? 5 : 6;
    });
    EXPECT_EQ(draws, 10000);
    EXPECT_EQ(count_trees(grid), 4);
    // Neither cell (0, 0) nor the start cell is spared.
    EXPECT_EQ(grid[0][0].type, WALL);
    EXPECT_EQ(grid[0][1].type, WALL);
    EXPECT_EQ(grid[5][5].type, WALL);
    EXPECT_EQ(grid[2][0].type, WALL);
    EXPECT_EQ(grid[1][0].type, NOTHING);
}

TEST_F(TreesTest, RandomRunsScatterAboutSixInAHundred)
{
    // 600 trees on average with a standard deviation of about 24: the band is
    // over eight deviations wide on either side.
    std::vector<bool> first(GRID_WIDTH * GRID_HEIGHT);
    bool layouts_differ = false;
    for (int run = 0; run < 5; run++) {
        SetUp();
        place_random_trees(grid, new_layout_seed());
        const int trees = count_trees(grid);
        EXPECT_GT(trees, 400) << "run " << run;
        EXPECT_LT(trees, 800) << "run " << run;
        for (int x = 0; x < GRID_WIDTH; x++) {
            for (int y = 0; y < GRID_HEIGHT; y++) {
                const bool tree = grid[x][y].type == WALL;
                if (run == 0)
                    first[x * GRID_HEIGHT + y] = tree;
                else if (first[x * GRID_HEIGHT + y] != tree)
                    layouts_differ = true;
            }
        }
    }
    EXPECT_TRUE(layouts_differ);
}

// Raw values given in turn, as an engine gives them.
struct RawValues {
    std::vector<std::uint32_t> values;
    std::size_t next = 0;
    std::uint32_t operator()() { return values.at(next++); }
};

TEST(DrawBelowTest, MapsRawValuesUniformlyAndDrawsAgainPastTheLastWholeRun)
{
    // 2^32 = 42949672 * 100 + 96: raw values from 4294967200 up would make 0 to
    // 95 come more often than 96 to 99, so they are drawn again.
    struct Case {
        std::vector<std::uint32_t> raw;
        std::uint32_t draw;
        std::size_t used; // raw values taken
    };
    const Case cases[] = {
        {{0}, 0, 1},
        {{99}, 99, 1},
        {{100}, 0, 1},
        {{4294967199u}, 99, 1},
        {{4294967200u, 7}, 7, 2},
        {{4294967295u, 4294967250u, 42}, 42, 3},
    };
    for (const Case& c : cases) {
        RawValues engine{c.raw};
        EXPECT_EQ(draw_below(engine, 100), c.draw) << "first raw value " << c.raw[0];
        EXPECT_EQ(engine.next, c.used) << "first raw value " << c.raw[0];
    }
    // A count of 2^32 takes every raw value as it is.
    RawValues all{{4294967295u}};
    EXPECT_EQ(draw_below(all, std::uint64_t{1} << 32), 4294967295u);
}

bool is_tree(const World& grid, int x, int y)
{
    return grid[x][y].type == WALL;
}

// The layout written down for OPEN_LAYOUT_SEED, which the window, Wine and
// browser tests compare with what they see, is what the generator makes of
// that seed; the same file on every platform.
TEST_F(TreesTest, TheOpenSeedGivesTheLayoutWrittenDown)
{
    const std::vector<std::string> rows =
        testing::read_layout_rows(std::string(VASK_SOURCE_DIR) + "/" + testing::OPEN_LAYOUT_FILE);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(GRID_HEIGHT)) << testing::OPEN_LAYOUT_FILE;
    place_random_trees(grid, testing::OPEN_LAYOUT_SEED);
    EXPECT_EQ(count_trees(grid), testing::OPEN_LAYOUT_TREES);
    int differing = 0;
    for (int y = 0; y < GRID_HEIGHT; y++) {
        ASSERT_EQ(rows[y].size(), static_cast<std::size_t>(GRID_WIDTH)) << "row " << y;
        for (int x = 0; x < GRID_WIDTH; x++) {
            const bool written = rows[y][x] == 'T';
            if (written != is_tree(grid, x, y) && differing++ < 5) ADD_FAILURE() << "cell " << x << ", " << y;
        }
    }
    EXPECT_EQ(differing, 0);
}

// What the tests that start from the seeds need of them.
TEST_F(TreesTest, TheTestsSeedsHaveTheWayFreeAndATreeAhead)
{
    place_random_trees(grid, testing::OPEN_LAYOUT_SEED);
    EXPECT_FALSE(is_tree(grid, 5, 5));
    for (int x = 0; x <= 5 + 18; x++) EXPECT_FALSE(is_tree(grid, x, 5)) << "open seed, cell " << x << ", 5";
    for (int y = 0; y <= 5 + 13; y++) EXPECT_FALSE(is_tree(grid, 5, y)) << "open seed, cell 5, " << y;
    for (int x = 7; x <= 13; x++) {
        for (int y = 3; y <= 4; y++) EXPECT_FALSE(is_tree(grid, x, y)) << "open seed, cell " << x << ", " << y;
    }

    SetUp();
    place_random_trees(grid, testing::TREE_LAYOUT_SEED);
    for (int dx = 0; dx < testing::TREE_LAYOUT_TREE_AT; dx++) {
        EXPECT_FALSE(is_tree(grid, 5 + dx, 5)) << "tree seed, cell " << 5 + dx << ", 5";
    }
    EXPECT_TRUE(is_tree(grid, 5 + testing::TREE_LAYOUT_TREE_AT, 5));
    EXPECT_FALSE(is_tree(grid, 4, 5));
    EXPECT_FALSE(is_tree(grid, 5, 4));
    EXPECT_FALSE(is_tree(grid, 5, 6));

    SetUp();
    place_random_trees(grid, testing::DIAGONAL_LAYOUT_SEED);
    EXPECT_FALSE(is_tree(grid, 0, 0)) << "diagonal seed: the grid's edges would hold the player in";
    for (int x = 5; x <= 5 + testing::DIAGONAL_LAYOUT_RIGHT; x++) {
        for (int y = 0; y <= 5; y++) EXPECT_FALSE(is_tree(grid, x, y)) << "diagonal seed, cell " << x << ", " << y;
    }
}

TEST_F(TreesTest, OneSeedGivesOneLayoutAndAnotherSeedAnother)
{
    World again;
    World other;
    fill_world_grid_with_nothing(again);
    fill_world_grid_with_nothing(other);
    place_random_trees(grid, 123456789u);
    place_random_trees(again, 123456789u);
    place_random_trees(other, 123456790u);
    int same = 0, differ = 0;
    for (int x = 0; x < GRID_WIDTH; x++) {
        for (int y = 0; y < GRID_HEIGHT; y++) {
            same += is_tree(grid, x, y) == is_tree(again, x, y);
            differ += is_tree(grid, x, y) != is_tree(other, x, y);
        }
    }
    EXPECT_EQ(same, GRID_WIDTH * GRID_HEIGHT);
    EXPECT_GT(differ, 0);
}

} // namespace
} // namespace game
