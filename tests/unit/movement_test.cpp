/*
 * Drives `move_player` frame by frame and checks which cell the player ends on and what its move
 * timer holds. Time passes only through the frame time handed to each call, so the results do not
 * depend on a clock. The timer carries over from call to call: a test that puts the player
 * somewhere new sets it to zero when it needs a step at once. The last test asks `will_collide`
 * directly, on a grid of its own.
 */
#include <gtest/gtest.h>

#include "game/player.h"
#include "game/tiles.h"
#include "game/world.h"

namespace game {
namespace {

constexpr float FRAME = 1.0f / 60.0f; // seconds
// The flags of these constants are in the order d, a, w, s.
constexpr HeldKeys NONE = {false, false, false, false};
constexpr HeldKeys D = {true, false, false, false};
constexpr HeldKeys A = {false, true, false, false};
constexpr HeldKeys W = {false, false, true, false};
constexpr HeldKeys S = {false, false, false, true};
constexpr HeldKeys DW = {true, false, true, false};
constexpr HeldKeys DA = {true, true, false, false};

// A cleared grid with the player on cell (5, 5), as at start-up.
class MovementTest : public ::testing::Test {
protected:
    // Tests also call this by hand between the rows of a table, to drop the trees, position and
    // timer the previous row left.
    void SetUp() override
    {
        fill_world_grid_with_nothing(grid);
        hero = {{80.0f, 80.0f}, 0.0f, INTERACT};
    }

    void tree_at(int x, int y) { grid[x][y] = tree_tile; }
    // Moves the player without touching `move_timer`, so after a step the caller has to clear the
    // timer or the next key will be made to wait.
    void place_at_cell(float x, float y) { hero.position = {x * TILE_SIZE, y * TILE_SIZE}; }
    Vector2 cell() const { return get_player_grid_position(hero); }
    void expect_cell(float x, float y) const
    {
        EXPECT_EQ(cell().x, x);
        EXPECT_EQ(cell().y, y);
    }

    // Frames of `frame_time` with `keys` held until the player's cell changes;
    // returns the frame on which it did (1-based), or 0 if it did not within `limit`.
    int frames_until_step(float frame_time, HeldKeys keys, int limit = 100)
    {
        // The timer is not reset here, so a call made right after a step counts the full wait from
        // that step to the next.
        const Vector2 start = hero.position;
        for (int frame = 1; frame <= limit; frame++) {
            move_player(hero, grid, frame_time, keys);
            if (hero.position.x != start.x || hero.position.y != start.y) return frame;
        }
        return 0;
    }

    World grid;
    Player hero;
};

TEST_F(MovementTest, EachKeyStepsOneCellItsWay)
{
    struct Case {
        HeldKeys keys;
        float x, y;
    };
    const Case cases[] = {{D, 6, 5}, {A, 4, 5}, {W, 5, 4}, {S, 5, 6}};
    for (const Case& c : cases) {
        SetUp();
        move_player(hero, grid, FRAME, c.keys);
        EXPECT_EQ(cell().x, c.x);
        EXPECT_EQ(cell().y, c.y);
        EXPECT_EQ(hero.move_timer, MOVE_DELAY);
        EXPECT_EQ(hero.mode, INTERACT);
    }
}

TEST_F(MovementTest, FirstFrameWithAKeyStepsAtOnce)
{
    EXPECT_EQ(frames_until_step(FRAME, D), 1);
}

TEST_F(MovementTest, HeldKeyPacing)
{
    // Exact 1/60 s frames leave a tiny positive remainder after nine frames.
    move_player(hero, grid, FRAME, D);
    // The step above started the timer, so this counts from one step to the next: nine frames of
    // waiting and the step on the tenth.
    EXPECT_EQ(frames_until_step(FRAME, D), 10);
    EXPECT_EQ(frames_until_step(FRAME, D), 10);

    // Slightly longer frames bring the step on the ninth.
    EXPECT_EQ(frames_until_step(FRAME * 1.01f, D), 9);
    EXPECT_EQ(frames_until_step(FRAME * 1.01f, D), 9);
    // Five steps in all, one by hand and four counted, take the player from column 5 to column 10.
    expect_cell(10, 5);
}

TEST_F(MovementTest, TimerIsAssignedNotAddedAndNotClamped)
{
    move_player(hero, grid, FRAME, D);
    move_player(hero, grid, 0.2f, NONE); // overshoots below zero
    EXPECT_FLOAT_EQ(hero.move_timer, MOVE_DELAY - 0.2f);
    move_player(hero, grid, FRAME, NONE); // ready: left as it is
    // Once the timer is at or below zero, frames stop subtracting from it, so standing still does
    // not drive it further down.
    EXPECT_FLOAT_EQ(hero.move_timer, MOVE_DELAY - 0.2f);
    move_player(hero, grid, FRAME, D);
    // The new step sets the full delay. Adding it to the negative remainder would have made the
    // next wait shorter.
    EXPECT_EQ(hero.move_timer, MOVE_DELAY);
}

TEST_F(MovementTest, KeysAreNotQueuedWhileWaiting)
{
    move_player(hero, grid, FRAME, D);
    move_player(hero, grid, FRAME, S); // pressed and released while waiting
    // Twenty frames are about twice the wait between steps, so a remembered S would have had time
    // to act.
    for (int i = 0; i < 20; i++) move_player(hero, grid, FRAME, NONE);
    expect_cell(6, 5);
}

TEST_F(MovementTest, RefusedStepLeavesTimerAlone)
{
    tree_at(6, 5);
    // Ready but not zero, so the check below would notice a refused step that sets the timer to
    // zero as well as one that restarts it.
    hero.move_timer = -0.004f;
    move_player(hero, grid, FRAME, D);
    expect_cell(5, 5);
    EXPECT_EQ(hero.move_timer, -0.004f);
    // Still ready, so adding W steps up in the very next frame.
    move_player(hero, grid, FRAME, DW);
    expect_cell(5, 4);
}

TEST_F(MovementTest, DiagonalCases)
{
    struct Case {
        const char* name;
        // Rows that are not filled in are zero, and `tree_count` keeps them from being read as a
        // tree at (0, 0).
        int trees[2][2];
        int tree_count;
        float x, y;
        bool timer_restarted;
    };
    // The sideways step is taken first and the vertical one is tested from the cell it reached.
    // With a tree only at (6, 4), D reaches (6, 5) and W is then refused; the other order would
    // have ended on (5, 4). One successful step is enough to restart the timer.
    const Case cases[] = {
        {"both free", {}, 0, 6, 4, true},
        {"tree to the right", {{6, 5}}, 1, 5, 4, true},
        {"tree only up-right", {{6, 4}}, 1, 6, 5, true},
        {"trees right and above: no squeeze", {{6, 5}, {5, 4}}, 2, 5, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (int i = 0; i < c.tree_count; i++) tree_at(c.trees[i][0], c.trees[i][1]);
        move_player(hero, grid, FRAME, DW);
        expect_cell(c.x, c.y);
        EXPECT_EQ(hero.move_timer, c.timer_restarted ? MOVE_DELAY : 0.0f);
    }
}

TEST_F(MovementTest, OppositeKeysUndoEachOther)
{
    // D goes to (6, 5) and A comes back within the same call. The cell looks unchanged, but the
    // restarted timer shows that steps were taken.
    move_player(hero, grid, FRAME, DA);
    expect_cell(5, 5);
    EXPECT_EQ(hero.move_timer, MOVE_DELAY);
    for (int i = 0; i < 60; i++) move_player(hero, grid, FRAME, DA);
    expect_cell(5, 5);

    SetUp();
    tree_at(6, 5);
    // The tree refuses D, so there is nothing for A to undo and the player ends one cell to the
    // left.
    move_player(hero, grid, FRAME, DA);
    expect_cell(4, 5);
}

TEST_F(MovementTest, LeavingTheGridDependsOnCellZeroZero)
{
    // Free corner: off the left edge and on through the empty space beyond it.
    place_at_cell(0, 5);
    // A cell outside the grid is judged by the tile at (0, 0), which is empty at this point.
    move_player(hero, grid, FRAME, A);
    expect_cell(-1, 5);
    hero.move_timer = 0;
    move_player(hero, grid, FRAME, A);
    expect_cell(-2, 5);

    // Stepping back on is tested against the grid's own tile there.
    tree_at(0, 7);
    place_at_cell(-1, 7);
    hero.move_timer = 0;
    move_player(hero, grid, FRAME, D);
    expect_cell(-1, 7);
    place_at_cell(-1, 6);
    // The refused step before this left the timer at zero, so it needs no reset here.
    move_player(hero, grid, FRAME, D);
    expect_cell(0, 6);

    // A tree at (0, 0) makes every outside cell a wall, at every edge.
    tree_at(0, 0);
    struct Case {
        float x, y;
        HeldKeys keys;
    };
    // One cell on each edge with the key that leads outwards; 99 is the last index in both
    // directions.
    const Case edges[] = {{0, 5, A}, {99, 5, D}, {5, 0, W}, {5, 99, S}};
    for (const Case& c : edges) {
        place_at_cell(c.x, c.y);
        hero.move_timer = 0;
        move_player(hero, grid, FRAME, c.keys);
        expect_cell(c.x, c.y);
    }
}

TEST_F(MovementTest, StartingOnATreeStepsOffButNeverBack)
{
    tree_at(5, 5);
    // Only the cell being entered is tested, not the one under the player, so a tree at the start
    // does not hold it there.
    move_player(hero, grid, FRAME, D);
    expect_cell(6, 5);
    hero.move_timer = 0;
    move_player(hero, grid, FRAME, A);
    expect_cell(6, 5);
}

TEST_F(MovementTest, WalledInNeverMoves)
{
    tree_at(4, 5);
    tree_at(6, 5);
    tree_at(5, 4);
    tree_at(5, 6);
    for (const HeldKeys keys : {D, A, W, S, DW, DA, HeldKeys{true, true, true, true}}) {
        move_player(hero, grid, FRAME, keys);
        expect_cell(5, 5);
    }
    // Any step would have restarted the timer. Zero therefore also rules out a step that an
    // opposite key undid in the same frame, which the cell alone would not reveal.
    EXPECT_EQ(hero.move_timer, 0.0f);
}

TEST_F(MovementTest, ExactFarFromTheGrid)
{
    // Positions stay whole multiples of 16 a million cells out in every direction.
    struct Case {
        float x, y;
        HeldKeys keys;
        float to_x, to_y;
    };
    // The largest coordinate is 1000001 * 16 = 16000016 pixels, below 16777216, up to which a
    // float holds every whole number exactly. That is why the cells can be compared without a
    // tolerance.
    const Case cases[] = {
        {1000000, 5, D, 1000001, 5},
        {1000000, 5, A, 999999, 5},
        {-1000000, 5, A, -1000001, 5},
        {-1000000, 5, D, -999999, 5},
        {5, 1000000, S, 5, 1000001},
        {5, -1000000, W, 5, -1000001},
        {-999999, -1000000, DW, -999998, -1000001},
    };
    for (const Case& c : cases) {
        place_at_cell(c.x, c.y);
        hero.move_timer = 0;
        move_player(hero, grid, FRAME, c.keys);
        EXPECT_EQ(cell().x, c.to_x) << "from " << c.x << ", " << c.y;
        EXPECT_EQ(cell().y, c.to_y) << "from " << c.x << ", " << c.y;
    }
}

TEST(WillCollide, OnlyWallsBlock)
{
    static World grid;
    fill_world_grid_with_nothing(grid);
    grid[1][0] = {WALL, {}, {}};
    // The door and the NOTHING cell below carry the tree's sheet cell and colour, so it is the
    // type that decides and not the look.
    grid[2][0] = {DOOR, {0, 1}, {0, 117, 44, 255}};
    grid[3][0] = {FLOOR, {}, {}};
    grid[4][0] = {NOTHING, {0, 1}, {0, 117, 44, 255}};
    EXPECT_TRUE(will_collide(grid, {1, 0}));
    EXPECT_FALSE(will_collide(grid, {2, 0}));
    EXPECT_FALSE(will_collide(grid, {3, 0}));
    EXPECT_FALSE(will_collide(grid, {4, 0}));
    // Cell (0, 0) was left empty above, and it answers for this cell outside the grid.
    EXPECT_FALSE(will_collide(grid, {-1, 0}));
}

} // namespace
} // namespace game
