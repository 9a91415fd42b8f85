// The Linux archive of a release, unpacked into a new folder: its launcher
// opens the game's window with the player and trees drawn, Escape ends it with
// status 0, and without a display it exits with 1 and the game's message.
// scripts/check-release makes the archive and names the unpacked launcher in
// VASK_RELEASE_LAUNCHER; without it the tests are skipped.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/window/game_fixture.h"

namespace game::testing {
namespace {

class ReleaseArchiveTest : public GameWindowTest {
protected:
    void SetUp() override
    {
        const char* launcher = std::getenv("VASK_RELEASE_LAUNCHER");
        if (launcher == nullptr || *launcher == '\0') GTEST_SKIP() << "VASK_RELEASE_LAUNCHER names no launcher";
        launcher_ = launcher;
    }

    std::string launcher_;
};

TEST_F(ReleaseArchiveTest, DrawsPlayerAndTreesAndEscapeExitsWithZero)
{
    TempDir elsewhere;
    auto game = start_binary_until(launcher_, elsewhere.path, shows_first_frame);
    ASSERT_TRUE(game);
    EXPECT_EQ(game->window_width(), GAME_WIDTH);
    EXPECT_EQ(game->window_height(), GAME_HEIGHT);
    const CellMap map = tree_map(shot);
    EXPECT_GT(std::count(map.state.begin(), map.state.end(), 1), 0) << "no tree is drawn around the player";

    quit(*game);
}

TEST_F(ReleaseArchiveTest, WithoutADisplayExitsWithOneAndSaysWhy)
{
    TempDir elsewhere;
    expect_fails_without_display(launcher_, elsewhere.path);
}

} // namespace
} // namespace game::testing
