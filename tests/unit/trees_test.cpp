#include <vector>

#include <gtest/gtest.h>

#include "game/tiles.h"
#include "game/world.h"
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
        place_random_trees(grid);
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

} // namespace
} // namespace game
