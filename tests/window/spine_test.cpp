// The window, the centred player, the counter, resizing and shutting down,
// and a window that cannot open, with what is known of why.
#include <filesystem>

#include "tests/window/game_fixture.h"

namespace game::testing {
namespace {

// Runs the game as a process of its own and judges it from outside, by its window's pixels, its
// output and its exit status. Tests that need a picture start it through the fixture, which leaves
// the awaited frame in the shared `shot`, and they assert the start before touching the game or
// that frame. Tests of a window that cannot open build their own Launch instead, wait for the
// process to end and look for the reason in its output.
class SpineTest : public GameWindowTest {};

TEST_F(SpineTest, OpensItsTitledWindowAtTheRequestedSize)
{
    auto game = start_game();
    ASSERT_TRUE(game);
    EXPECT_EQ(game->window_width(), GAME_WIDTH);
    EXPECT_EQ(game->window_height(), GAME_HEIGHT);
}

TEST_F(SpineTest, DrawsThePlayerCentredOverBlackAndTrees)
{
    auto game = start_game();
    ASSERT_TRUE(game);
    // A 32-pixel cell around (640, 360), the middle of a 1280 x 720 window: 640 - 16 = 624 and 360
    // - 16 = 344. Right and bottom lie just outside the cell, as the loop below compares them with
    // <.
    const Box player_cell = {624, 344, 656, 376};
    const Box box = player_box(shot);
    EXPECT_GE(box.left, player_cell.left);
    EXPECT_GE(box.top, player_cell.top);
    EXPECT_LE(box.right, player_cell.right);
    EXPECT_LE(box.bottom, player_cell.bottom);
    // The sheet's white shows the tint itself.
    EXPECT_FALSE(all_pixels(shot, player_cell, [](Rgb c) { return c != PLAYER_BLUE; }));

    for (int y = 0; y < shot.height; y++) {
        for (int x = 0; x < shot.width; x++) {
            const bool in_player_cell =
                x >= player_cell.left && x < player_cell.right && y >= player_cell.top && y < player_cell.bottom;
            const bool in_text = x < TEXT_RIGHT && y < TEXT_BOTTOM;
            if (in_player_cell || in_text) continue;
            const Rgb c = shot.at(x, y);
            // An assertion, so that the test stops at the first wrong pixel instead of reporting a
            // failure for each of them.
            ASSERT_TRUE(c == BACKGROUND || is_tree_shade(c))
                << "pixel " << x << ", " << y << " is " << int(c.r) << " " << int(c.g) << " " << int(c.b);
        }
    }
}

TEST_F(SpineTest, ShowsTheFrameCounterTopLeft)
{
    auto game = start_game();
    ASSERT_TRUE(game);
    EXPECT_TRUE(shows_fps_counter(shot));
}

TEST_F(SpineTest, EscapeExitsWithZeroAfterUnloadingTheSheet)
{
    auto game = start_verbose_game();
    ASSERT_TRUE(game);
    const auto status = quit_with_escape(*game);
    ASSERT_TRUE(status.has_value()) << "the game did not exit";
    EXPECT_EQ(*status, 0);
    // The output is read only after the exit, because the unloading belongs to the shutdown.
    EXPECT_TRUE(sheet_loaded_and_unloaded(game->output()));
}

TEST_F(SpineTest, ResizeFromOutsideKeepsThePlayerCentred)
{
    auto game = start_game();
    ASSERT_TRUE(game);
    // The odd width puts the middle at 640.5, between two pixels. Each size differs from the one
    // before it, so every step is a real resize.
    const struct {
        int width, height;
    } sizes[] = {{1281, 720}, {1000, 600}, {1280, 720}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        game->resize(size.width, size.height);
        // Centred: the player's cell, 32 pixels wide, sits around the window's middle.
        const bool centred = game->wait_for_frame(
            [&](const Screenshot& s) {
                const Box box = player_box(s);
                const float middle_x = size.width / 2.0f, middle_y = size.height / 2.0f;
                // Half the cell is 16 pixels, and one more allows for rounding: at width 1281 the
                // box must lie between 623.5 and 657.5. Comparing the size first keeps a frame
                // from before the resize from passing.
                return s.width == size.width && s.height == size.height && !box.empty() && box.left >= middle_x - 17 &&
                       box.right <= middle_x + 17 && box.top >= middle_y - 17 && box.bottom <= middle_y + 17 &&
                       shows_fps_counter(s);
            },
            shot);
        EXPECT_TRUE(centred);
        remember(shot, std::to_string(size.width));
    }
}

TEST_F(SpineTest, RunsWithoutItsTileSheet)
{
    // Declared before the game, so destroyed after it: the folder outlasts the process that runs
    // in it.
    TempDir empty;
    // Waits for the counter alone, which has to appear even without the sheet.
    auto game = start_game_until(empty.path, shows_fps_counter);
    ASSERT_TRUE(game);
    EXPECT_TRUE(game->running());
    game->press("Escape");
    const auto status = game->wait_for_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
}

TEST_F(SpineTest, WithoutADisplayExitsWithOneAndSaysWhy)
{
    WindowProcess game(Launch{VASK_GAME_BINARY, {}, VASK_SOURCE_DIR, false});
    const auto status = game.wait_for_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    EXPECT_NE(game.output().find("Vask game: could not open a window"), std::string::npos) << game.output();
}

// A local display number at which no X server listens: no socket file there.
std::string display_without_a_server()
{
    // With X4000 and X4001 present, the result is ":4002".
    int number = 4000;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) number++;
    return ":" + std::to_string(number);
}

// DISPLAY is set, so the sentence says what went wrong with it rather than
// asking whether it is set.
TEST_F(SpineTest, AWindowThatCannotOpenOnTheXDisplaySaysWhy)
{
    const std::string no_server = display_without_a_server();
    // In the first case the shell lowers its own limit, then exec turns it into the game, which
    // keeps that limit; $0 is the argument after the script, the game's path. A limit of 6 allows
    // descriptors 0 to 5, three of them beyond the standard streams.
    const struct Case {
        const char* what;
        Launch launch;
        std::string cause; // after "could not open a window; "
    } cases[] = {
        {"few files left",
         {"/bin/sh", {"-c", "ulimit -n 6 && exec \"$0\"", VASK_GAME_BINARY}, VASK_SOURCE_DIR, true},
         "the game may open only "},
        {"no X server there",
         {VASK_GAME_BINARY, {}, VASK_SOURCE_DIR, true, {"DISPLAY=" + no_server}},
         "no X server answers at DISPLAY " + no_server + " ("},
        {"no cookie for the server",
         {VASK_GAME_BINARY, {}, VASK_SOURCE_DIR, true, {"XAUTHORITY=/nonexistent"}},
         "the X server at DISPLAY " + std::string(std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "") +
             " refused the connection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowProcess game(c.launch);
        const auto status = game.wait_for_exit(START_TIMEOUT);
        // A server that needs no cookie lets the window open, so the game runs on and the wait
        // ends without a status. The skip leaves the whole test, so this case has to stay last in
        // the table.
        if (!status && std::string(c.what) == "no cookie for the server") {
            GTEST_SKIP() << "this X server lets the game in without a cookie";
        }
        ASSERT_TRUE(status.has_value()) << "the game did not exit: " << game.output();
        EXPECT_EQ(*status, 1) << game.output();
        EXPECT_NE(game.output().find("Vask game: could not open a window; " + c.cause), std::string::npos)
            << game.output();
        EXPECT_EQ(game.output().find("is DISPLAY"), std::string::npos) << game.output();
    }
}

} // namespace
} // namespace game::testing
