// The README's play command, as a newcomer runs it: it builds what is missing,
// opens the game and passes its exit status on; it needs DISPLAY or WAYLAND_DISPLAY.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/window/game_fixture.h"

namespace game::testing {
namespace {

constexpr milliseconds BUILD_TIMEOUT{600000}; // a first Release build on a small machine

const std::string PLAY_SCRIPT = std::string(VASK_SOURCE_DIR) + "/scripts/play";

// What git says of the checkout's changes, untracked files one by one.
std::string git_status()
{
    WindowProcess git(Launch{"/usr/bin/env",
                             {"git", "-C", VASK_SOURCE_DIR, "status", "--porcelain", "--untracked-files=all"},
                             VASK_SOURCE_DIR,
                             false});
    const auto status = git.wait_for_exit();
    EXPECT_TRUE(status.has_value()) << "git status did not answer";
    EXPECT_EQ(status.value_or(-1), 0) << git.output();
    return git.output();
}

// A capture leaves the checkout as git saw it, so that playing never stops a release.
TEST(PlayScript, BuildsAndRunsTheGameFromAnyFolderAndCapturesOutOfGitsWay)
{
    namespace fs = std::filesystem;
    const std::string before = git_status();
    TempDir elsewhere;
    WindowProcess play(Launch{PLAY_SCRIPT, {}, elsewhere.path, true});
    // The script ends by running the game in its own process.
    ASSERT_TRUE(play.find_window(GAME_TITLE, BUILD_TIMEOUT)) << play.output();
    Screenshot shot;
    EXPECT_TRUE(play.wait_for_frame(shows_first_frame, shot, START_TIMEOUT)) << "no tile sheet, or no first frame";
    EXPECT_TRUE(press_until_output(play, {"F12"}, "Screenshot saved successfully")) << play.output();
    play.press("Escape");
    const auto status = play.wait_for_exit();
    play.release("Escape");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << play.output();

    const auto line = rest_of_line(play.output(), "] Screenshot saved successfully, 1280x720, as ");
    ASSERT_TRUE(line) << play.output();
    const fs::path screenshot = *line;
    EXPECT_TRUE(fs::is_regular_file(screenshot)) << screenshot;
    EXPECT_EQ(screenshot.parent_path(), fs::canonical(VASK_SOURCE_DIR) / "captures");
    EXPECT_TRUE(fs::is_empty(elsewhere.path)) << "a capture landed in the folder the script was started from";
    EXPECT_EQ(git_status(), before) << "playing left changes that git sees";
    fs::remove(screenshot);
}

// Without DISPLAY and WAYLAND_DISPLAY the script says so itself; with only
// WAYLAND_DISPLAY (a Wayland session without Xwayland) it starts the game,
// which here finds no compositor at that name and says so.
TEST(PlayScript, NeedsDisplayOrWaylandDisplay)
{
    struct Case {
        const char* what;
        bool wayland_only; // WAYLAND_DISPLAY set, to a socket that is not there
        const char* line;  // what the run writes
    };
    const Case cases[] = {
        {"no display", false, "play: no display"},
        {"WAYLAND_DISPLAY alone", true, "Vask game: could not open a window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir elsewhere;
        TempDir runtime;
        std::vector<std::string> environment;
        if (c.wayland_only) environment = {"XDG_RUNTIME_DIR=" + runtime.path, "WAYLAND_DISPLAY=vask-no-compositor"};
        WindowProcess play(Launch{PLAY_SCRIPT, {}, elsewhere.path, false, environment});
        const auto status = play.wait_for_exit(BUILD_TIMEOUT);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 1) << play.output();
        EXPECT_NE(play.output().find(c.line), std::string::npos) << play.output();
        if (c.wayland_only) {
            EXPECT_EQ(play.output().find("play: no display"), std::string::npos) << play.output();
        }
    }
}

} // namespace
} // namespace game::testing
