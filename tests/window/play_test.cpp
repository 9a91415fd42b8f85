// Trees, stepping with W, A, S, D and the arrow keys, collisions and the status line, on the real game.
#include <thread>

#include "tests/window/game_fixture.h"

namespace game::testing {
namespace {

class PlayTest : public GameWindowTest {};

struct Direction {
    const char* key;
    int step_x, step_y;
    int to_x, to_y; // the cell after one step from (5, 5)
};

constexpr Direction DIRECTIONS[] = {
    {"d", 1, 0, 6, 5},     {"a", -1, 0, 4, 5},    {"w", 0, -1, 5, 4},  {"s", 0, 1, 5, 6},
    {"Right", 1, 0, 6, 5}, {"Left", -1, 0, 4, 5}, {"Up", 0, -1, 5, 4}, {"Down", 0, 1, 5, 6},
};

std::string status_text(int x, int y, const char* tile = "NOTHING")
{
    return "POS: [" + std::to_string(x) + ", " + std::to_string(y) + "] : " + tile + " | MODE: INTERACT";
}

TEST_F(PlayTest, TreesInTheirTintOnAboutSixCellsInAHundred)
{
    CellMap maps[2];
    for (CellMap& map : maps) {
        auto game = start_game();
        ASSERT_TRUE(game);
        map = tree_map(shot);
        // From the start cell (5, 5) the grid begins 5 cells up and 5 to the left.
        int seen = 0, trees = 0;
        for (int dy = -5; dy <= map.max_dy; dy++) {
            for (int dx = -5; dx <= map.max_dx; dx++) {
                seen += map.at(dx, dy) >= 0;
                trees += map.at(dx, dy) == 1;
            }
        }
        // About 400 grid cells are seen; 6 in 100 of them is about 24 trees, give or take 5.
        EXPECT_GT(trees, seen * 2 / 100) << seen << " cells seen";
        EXPECT_LT(trees, seen * 12 / 100) << seen << " cells seen";
        // Tree pixels are the tree tint over the sheet's white, or a shade of it.
        EXPECT_FALSE(
            all_pixels(shot, {0, TEXT_BOTTOM, shot.width, shot.height}, [](Rgb c) { return c != TREE_GREEN; }));
    }
    EXPECT_NE(maps[0].state, maps[1].state) << "two runs showed the same layout";
}

TEST_F(PlayTest, ATapStepsOneCellAndTheStatusLineFollows)
{
    // Well under the move delay of 0.15 s; a loaded machine that lets a tap run
    // longer gets another try with a new game.
    constexpr milliseconds SHORT_TAP{100};
    constexpr int ATTEMPTS = 5;
    for (const Direction& d : DIRECTIONS) {
        SCOPED_TRACE(d.key);
        bool tried = false;
        for (int attempt = 0; attempt < ATTEMPTS && !tried; attempt++) {
            auto game = start_game_with_free_run(d.step_x, d.step_y, 1);
            ASSERT_TRUE(game);
            const CellMap before = tree_map(shot);
            const Tap tap = tap_and_step(*game, d.key, d.step_x, d.step_y, shot);
            ASSERT_LT(tap.held, FRAME_TIMEOUT) << "the status line did not change while the key was held";
            if (tap.held > SHORT_TAP) continue;
            tried = true;
            ASSERT_TRUE(tap.stepped);

            // The world moved by one cell, the player stayed centred, and no
            // second step follows the short tap.
            EXPECT_TRUE(shows_player_centred(shot));
            const auto deadline = Clock::now() + milliseconds(400);
            while (Clock::now() < deadline) {
                shot = game->capture();
                ASSERT_EQ(player_shift(before, tree_map(shot), d.step_x, d.step_y, 2), 1);
            }
            EXPECT_TRUE(status_text_matches(shot, reference_text(status_text(d.to_x, d.to_y))));
        }
        EXPECT_TRUE(tried) << "no tap came out shorter than " << SHORT_TAP.count() << " ms";
    }
}

TEST_F(PlayTest, HoldingAKeyStepsAboutSixTimesASecond)
{
    auto game = start_game_with_free_run(1, 0, 13);
    ASSERT_TRUE(game);
    const CellMap before = tree_map(shot);
    remember(shot, "before");

    const auto pressed = Clock::now();
    game->press("d");
    // The length of the hold itself, from when the X server has the key down,
    // however long the press took to send.
    std::this_thread::sleep_for(milliseconds(1500));
    game->release("d");
    // From before the press until the X server has the release: as long as the
    // game saw the key down, give or take a frame.
    const double held = std::chrono::duration<double>(Clock::now() - pressed).count();

    // Let the last frame through before reading the screen: two frames in a row
    // that agree but for the counter.
    Screenshot settled;
    ASSERT_TRUE(game->wait_for_frame(
        [&](const Screenshot& s) {
            const bool same = same_beside_counter(s, settled);
            settled = s;
            return same;
        },
        shot))
        << "the frame did not settle after the key's release";
    const auto steps = player_shift(before, tree_map(shot), 1, 0, 13);
    ASSERT_TRUE(steps.has_value());
    // One step at once, then at most one per 9 frames at 60 frames a second;
    // a loaded machine makes fewer frames, so the lower bound is loose.
    const int most = 1 + static_cast<int>(held * 60.0 / 9.0);
    EXPECT_GE(*steps, 5);
    EXPECT_LE(*steps, most);
    EXPECT_TRUE(status_text_matches(shot, reference_text(status_text(5 + *steps, 5))));
}

TEST_F(PlayTest, TheMouseNeverStepsThePlayer)
{
    auto game = start_game_with_free_run(1, 0, 4);
    ASSERT_TRUE(game);
    const CellMap before = tree_map(shot);
    // Right of the player, where a finger would walk it right: held, then clicked.
    const int x = GAME_WIDTH / 2 + 300;
    const int y = GAME_HEIGHT / 2;
    auto expect_still = [&](milliseconds how_long) {
        const auto deadline = Clock::now() + how_long;
        while (Clock::now() < deadline) {
            shot = game->capture();
            ASSERT_EQ(player_shift(before, tree_map(shot), 1, 0, 0), 0);
        }
    };
    game->press_mouse(x, y);
    expect_still(milliseconds(600));
    game->release_mouse(x, y);
    game->press_mouse(x, y);
    game->release_mouse(x, y);
    expect_still(milliseconds(300));
    remember(shot, "after");
}

TEST_F(PlayTest, WalkingIntoATreeIsRefused)
{
    // The nearest tree straight to the right in the player's row, within view.
    auto game = start_game_with_tree_ahead();
    ASSERT_TRUE(game);
    const int tree_at = TREE_LAYOUT_TREE_AT;
    remember(shot, "start");

    // Hold D: the player walks up to the tree and stops there, however long the
    // key stays down.
    const CellMap start = tree_map(shot);
    game->press("d");
    const bool arrived = game->wait_for_frame(
        [&](const Screenshot& s) { return player_shift(start, tree_map(s), 1, 0, tree_at) == tree_at - 1; }, shot,
        milliseconds(1000 + 300 * tree_at));
    const auto deadline = Clock::now() + milliseconds(500);
    while (arrived && Clock::now() < deadline) {
        shot = game->capture();
        ASSERT_EQ(player_shift(start, tree_map(shot), 1, 0, tree_at), tree_at - 1);
    }
    game->release("d");
    ASSERT_TRUE(arrived) << "the player did not reach the tree " << tree_at << " cells away";
    EXPECT_EQ(tree_map(shot).at(1, 0), 1);
    EXPECT_TRUE(status_text_matches(shot, reference_text(status_text(5 + tree_at - 1, 5))));
}

TEST_F(PlayTest, StatusLineAtStartIsRaylibsOwnText)
{
    auto game = start_game();
    ASSERT_TRUE(game);
    // The start cell is hidden under the player, and holds a tree in 6 runs in 100.
    const bool nothing = status_text_matches(shot, reference_text(status_text(5, 5)));
    const bool wall = status_text_matches(shot, reference_text(status_text(5, 5, "WALL")));
    EXPECT_NE(nothing, wall);
    EXPECT_TRUE(nothing || wall);
}

} // namespace
} // namespace game::testing
