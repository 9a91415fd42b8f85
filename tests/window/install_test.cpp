// The installed game: its launcher, started from anywhere, runs the binary in
// the data folder, so the tile sheet is found; the game's exit status comes
// through the launcher unchanged.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string_view>

#include "tests/window/game_fixture.h"

namespace game::testing {
namespace {

class InstalledGameTest : public GameWindowTest {
protected:
    // The launcher's per-user folder goes into a folder of the test's own.
    void SetUp() override { setenv("XDG_DATA_HOME", data_home.path.c_str(), 1); }
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        GameWindowTest::TearDown();
    }

    TempDir data_home;

    // The launcher at `launcher` started in `working_dir`, with raylib's
    // information lines in the log, which show the sheet loaded.
    std::unique_ptr<WindowProcess> start_launcher(const std::string& launcher, const std::string& working_dir)
    {
        return start_launch_until(verbose(Launch{launcher, {}, working_dir, true}), shows_first_frame);
    }

    // Sends Escape and expects the game to end with status 0, having loaded the sheet.
    void quit_and_check(WindowProcess& game)
    {
        quit(game);
        EXPECT_TRUE(
            std::regex_search(game.output(), std::regex(R"(TEXTURE: \[ID \d+\] Texture loaded successfully \(448x32)")))
            << game.output();
    }
};

TEST_F(InstalledGameTest, LauncherStartedFromAnEmptyFolderFindsTheTileSheet)
{
    TempDir elsewhere;
    // The player is drawn from the sheet: without it, the middle stays black.
    auto game = start_launcher(VASK_INSTALLED_LAUNCHER, elsewhere.path);
    ASSERT_TRUE(game);
    EXPECT_EQ(game->window_width(), GAME_WIDTH);
    EXPECT_EQ(game->window_height(), GAME_HEIGHT);
    quit_and_check(*game);
}

TEST_F(InstalledGameTest, LauncherStartedThroughASymlinkFindsTheTileSheet)
{
    TempDir elsewhere;
    const std::filesystem::path link = std::filesystem::path(elsewhere.path) / "vask-game";
    std::filesystem::create_symlink(VASK_INSTALLED_LAUNCHER, link);
    auto game = start_launcher(link.string(), elsewhere.path);
    ASSERT_TRUE(game);
    quit_and_check(*game);
}

TEST_F(InstalledGameTest, LauncherPassesTheGamesFailureThrough)
{
    TempDir elsewhere;
    expect_fails_without_display(VASK_INSTALLED_LAUNCHER, elsewhere.path);
}

TEST_F(InstalledGameTest, LauncherAnswersHelpAndVersionAndMakesNoFolder)
{
    const struct {
        const char* option;
        std::string output; // the whole of it, or its start for the options
        bool whole;
    } cases[] = {
        {"--help", "usage: vask-game [--seed N] [--verbose]\n", false},
        {"--version", std::string("vask-game (Vask game) ") + VASK_PROJECT_VERSION + "\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        TempDir elsewhere;
        WindowProcess game(Launch{VASK_INSTALLED_LAUNCHER, {c.option}, elsewhere.path, false});
        const auto status = game.wait_for_exit();
        ASSERT_TRUE(status.has_value()) << "the launcher did not exit; output:\n" << game.output();
        EXPECT_EQ(*status, 0) << game.output();
        if (c.whole) {
            EXPECT_EQ(game.output(), c.output);
        } else {
            EXPECT_EQ(game.output().rfind(c.output, 0), 0u) << game.output();
        }
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(data_home.path) / "vask-game"))
            << "the launcher made its folder for " << c.option;
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path)) << "the launcher wrote into the folder it started in";
    }
}

TEST_F(InstalledGameTest, LauncherFailsAHelpWhoseTextCannotBeWritten)
{
    TempDir elsewhere;
    Launch launch{VASK_INSTALLED_LAUNCHER, {"--help"}, elsewhere.path, false};
    launch.output = Output::FULL_DEVICE;
    WindowProcess game(launch);
    const auto status = game.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << "the launcher did not exit; output:\n" << game.output();
    EXPECT_EQ(*status, 1) << game.state();
    EXPECT_NE(game.output().find("could not write its options to standard output"), std::string::npos) << game.output();
}

TEST_F(InstalledGameTest, CapturesLandInAPerUserFolderThatFollowsAMovedTree)
{
    namespace fs = std::filesystem;
    if (std::string_view(VASK_CAPTURE_MODE) == "off") GTEST_SKIP() << "this build leaves F12 to raylib";
    const fs::path folder = fs::path(data_home.path) / "vask-game";
    const fs::path installed_prefix = fs::path(VASK_INSTALLED_LAUNCHER).parent_path().parent_path();
    TempDir moved;
    fs::copy(installed_prefix, moved.path, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const fs::path launcher_path = fs::path(VASK_INSTALLED_LAUNCHER).lexically_relative(installed_prefix);
    const fs::path sheet_path = fs::path(VASK_INSTALLED_SHEET_DIR).lexically_relative(installed_prefix);

    struct Start {
        fs::path prefix;                 // of the installed tree the launcher is started from
        const char* expected_screenshot; // the F12 screenshot's name in the per-user folder
    };
    const Start starts[] = {
        {installed_prefix, "screenshot000.png"}, // first start: the folder is made
        {installed_prefix, "screenshot001.png"}, // second start: the same folder
        {moved.path, "screenshot002.png"},       // the tree elsewhere: the link follows it
    };
    EXPECT_FALSE(fs::exists(folder));
    TempDir elsewhere;
    for (const Start& start : starts) {
        SCOPED_TRACE(start.expected_screenshot);
        auto game = start_launcher((start.prefix / launcher_path).string(), elsewhere.path);
        ASSERT_TRUE(game);
        ASSERT_TRUE(fs::is_symlink(folder / "assets"));
        EXPECT_EQ(fs::read_symlink(folder / "assets"), fs::canonical(start.prefix / sheet_path));
        EXPECT_TRUE(
            press_until_output(*game, {"F12"}, std::string("[") + start.expected_screenshot + "] Screenshot saved"))
            << game->output();
        quit_and_check(*game);
        EXPECT_TRUE(fs::is_regular_file(folder / start.expected_screenshot));
    }
    EXPECT_TRUE(fs::is_empty(elsewhere.path)) << "a capture landed in the folder the launcher was started from";
}

TEST(InstalledDesktopEntry, StartsTheInstalledLauncher)
{
    std::ifstream in(VASK_INSTALLED_DESKTOP_ENTRY);
    ASSERT_TRUE(in) << "no desktop entry at " << VASK_INSTALLED_DESKTOP_ENTRY;
    std::stringstream text;
    text << in.rdbuf();
    std::smatch exec;
    const std::string entry = text.str();
    ASSERT_TRUE(std::regex_search(entry, exec, std::regex(R"((?:^|\n)Exec=([^ \n]+))"))) << entry;
    const std::filesystem::path launcher = VASK_INSTALLED_LAUNCHER;
    EXPECT_EQ(exec[1].str(), launcher.filename().string());
    EXPECT_NE(entry.find("\nName=Vask game\n"), std::string::npos) << entry;

    std::smatch icon;
    ASSERT_TRUE(std::regex_search(entry, icon, std::regex(R"(\nIcon=([^\n]+))"))) << entry;
    const std::filesystem::path icon_file = std::filesystem::path(VASK_INSTALLED_ICON_DIR) / (icon[1].str() + ".png");
    EXPECT_TRUE(std::filesystem::is_regular_file(icon_file)) << icon_file;
}

} // namespace
} // namespace game::testing
