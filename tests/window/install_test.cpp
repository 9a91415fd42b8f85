// The installed game: its launcher, started from anywhere, runs the binary in
// the data folder, so the tile sheet is found; the game's exit status comes
// through the launcher unchanged.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/window/game_fixture.h"

namespace game::testing {
namespace {

class InstalledGameTest : public GameWindowTest {
protected:
    // Sends Escape and expects the game to end with status 0, having loaded the sheet.
    void quit_and_check(WindowProcess& game)
    {
        game.press("Escape");
        const auto status = game.wait_for_exit();
        game.release("Escape");
        ASSERT_TRUE(status.has_value()) << "the game did not exit";
        EXPECT_EQ(*status, 0) << game.output();
        EXPECT_TRUE(
            std::regex_search(game.output(), std::regex(R"(TEXTURE: \[ID \d+\] Texture loaded successfully \(448x32)")))
            << game.output();
    }
};

TEST_F(InstalledGameTest, LauncherStartedFromAnEmptyFolderFindsTheTileSheet)
{
    TempDir elsewhere;
    // The player is drawn from the sheet: without it, the middle stays black.
    auto game = start_binary_until(VASK_INSTALLED_LAUNCHER, elsewhere.path, shows_first_frame);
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
    auto game = start_binary_until(link.string(), elsewhere.path, shows_first_frame);
    ASSERT_TRUE(game);
    quit_and_check(*game);
}

TEST_F(InstalledGameTest, LauncherPassesTheGamesFailureThrough)
{
    TempDir elsewhere;
    expect_fails_without_display(VASK_INSTALLED_LAUNCHER, elsewhere.path);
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
