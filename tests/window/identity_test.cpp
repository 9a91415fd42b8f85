// The game's window as an X11 desktop sees it: a class that names the game's
// desktop entry, so that a dock matches the window to its launcher, and icons
// of the player's cell for title bars, task bars and window switchers; and
// an X11 start that leaves Wayland's library alone.
#include <fstream>
#include <sstream>
#include <string>

#include "tests/window/game_fixture.h"
#include "tests/window/window_identity.h"

namespace game::testing {
namespace {

constexpr const char* DESKTOP_ID = "vask-game";
const std::vector<int> ICON_SIZES = {16, 32, 48, 64}; // pixels square, what task bars ask for

// The value of `key` in the desktop entry at `path`, or empty.
std::string desktop_entry_value(const std::string& path, const std::string& key)
{
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return "";
}

using IdentityTest = GameWindowTest;

// An X11 start asks nothing of Wayland, whose library would complain of a
// missing or empty XDG_RUNTIME_DIR as it looked for a compositor.
TEST_F(IdentityTest, AnX11StartWithoutAWaylandDisplayLeavesWaylandAlone)
{
    for (const char* empty : {"XDG_RUNTIME_DIR=", "WAYLAND_DISPLAY="}) {
        SCOPED_TRACE(empty);
        // raylib's information lines say which window system it opened.
        auto game = start_launch_until(verbose(Launch{VASK_GAME_BINARY, {}, VASK_SOURCE_DIR, true, {empty}}),
                                       shows_first_frame);
        ASSERT_TRUE(game);
        quit(*game);
        const std::string output = game->output();
        EXPECT_NE(output.find("WINDOW: X11 window"), std::string::npos) << output;
        EXPECT_EQ(output.find("XDG_RUNTIME_DIR"), std::string::npos) << output;
    }
}

TEST_F(IdentityTest, WindowClassIsTheDesktopEntrysName)
{
    auto game = start_verbose_game();
    ASSERT_TRUE(game);
    const WindowClass window_class = read_window_class(game->display(), game->window());
    EXPECT_EQ(window_class.instance, DESKTOP_ID);
    EXPECT_EQ(window_class.name, DESKTOP_ID);
    // The launcher names the same class, so a dock that matches by class finds it.
    EXPECT_EQ(desktop_entry_value(std::string(VASK_SOURCE_DIR) + "/packaging/vask-game.desktop", "StartupWMClass"),
              window_class.name);
    EXPECT_NE(game->output().find("WINDOW: X11 window, class and instance vask-game"), std::string::npos)
        << game->output();
    quit(*game);
}

TEST_F(IdentityTest, WindowIconsAreThePlayersCellAtTheTaskBarsSizes)
{
    auto game = start_game();
    ASSERT_TRUE(game);
    const std::vector<WindowIcon> icons = read_window_icons(game->display(), game->window());
    std::vector<int> sizes;
    for (const WindowIcon& icon : icons) {
        sizes.push_back(icon.width);
        EXPECT_EQ(icon.height, icon.width);
        EXPECT_TRUE(shows_player_cell(icon, std::string(VASK_SOURCE_DIR) + "/assets/tiles.png"));
    }
    EXPECT_EQ(sizes, ICON_SIZES) << "_NET_WM_ICON holds " << icons.size() << " icons";
    quit(*game);
}

} // namespace
} // namespace game::testing
