// The README's play command, as a newcomer runs it: it builds what is missing,
// opens the game and passes its exit status on.
#include <string>

#include "tests/window/game_fixture.h"

namespace game::testing {
namespace {

constexpr milliseconds BUILD_TIMEOUT{600000}; // a first Release build on a small machine

const std::string PLAY_SCRIPT = std::string(VASK_SOURCE_DIR) + "/scripts/play";

TEST(PlayScript, BuildsAndRunsTheGameFromAnyFolder)
{
    TempDir elsewhere;
    WindowProcess play(Launch{PLAY_SCRIPT, {}, elsewhere.path, true});
    // The script ends by running the game in its own process.
    ASSERT_TRUE(play.find_window(GAME_TITLE, BUILD_TIMEOUT)) << play.output();
    Screenshot shot;
    EXPECT_TRUE(play.wait_for_frame(shows_first_frame, shot, START_TIMEOUT)) << "no tile sheet, or no first frame";
    play.press("Escape");
    const auto status = play.wait_for_exit();
    play.release("Escape");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << play.output();
}

TEST(PlayScript, SaysSoWithoutADisplay)
{
    TempDir elsewhere;
    WindowProcess play(Launch{PLAY_SCRIPT, {}, elsewhere.path, false});
    const auto status = play.wait_for_exit(BUILD_TIMEOUT);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    EXPECT_NE(play.output().find("play: no display"), std::string::npos) << play.output();
}

} // namespace
} // namespace game::testing
