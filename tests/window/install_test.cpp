// The installed game: its launcher, started from anywhere, runs the binary in
// the data folder, so the tile sheet is found; the game's exit status comes
// through the launcher unchanged.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string_view>

#include "tests/window/game_fixture.h"
#include "tests/window/window_identity.h"

namespace game::testing {
namespace {

class InstalledGameTest : public GameWindowTest {
protected:
    // The launcher's per-user folder goes into a folder of the test's own, and
    // its pictures folder is looked for in a home of the test's own, which
    // has none: never in the person's own.
    void SetUp() override
    {
        const char* home_before = std::getenv("HOME");
        if (home_before != nullptr) old_home = home_before;
        setenv("HOME", home.path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home.path + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", data_home.path.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        if (old_home) setenv("HOME", old_home->c_str(), 1);
        GameWindowTest::TearDown();
    }

    TempDir home;
    TempDir data_home;
    std::optional<std::string> old_home;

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
        {"--help", "usage: vask-game [--seed N] [--verbose] [--platform x11|wayland]\n", false},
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

// The pictures folder: the one xdg-user-dir answers, else ~/Pictures, where
// either is there; else the per-user data folder. xdg-user-dir is a stand-in
// on the PATH that answers as the real one may (from the user-dirs.dirs it
// finds, HOME for a pictures folder never set), or hands over to the real one.
TEST_F(InstalledGameTest, CapturesLandInThePicturesFolderWhereThereIsOne)
{
    namespace fs = std::filesystem;
    if (std::string_view(VASK_CAPTURE_MODE) == "off") GTEST_SKIP() << "this build leaves F12 to raylib";
    const fs::path named = fs::path(home.path) / "Bilder";
    const fs::path pictures = fs::path(home.path) / "Pictures";
    const fs::path data_folder = fs::path(data_home.path) / "vask-game";
    const fs::path real = "/usr/bin/xdg-user-dir";
    ASSERT_TRUE(fs::exists(real)) << real << " is missing: install xdg-user-dirs of TEST_PACKAGES";
    struct Case {
        const char* what;
        const char* answer;    // the stand-in's last line; none: no xdg-user-dir at all
        const char* user_dirs; // ~/.config/user-dirs.dirs, for the real one; none: no such file
        bool has_named;        // the named folder, ~/Bilder, is there
        bool has_pictures;     // ~/Pictures is there
        fs::path folder;       // where the captures land
    };
    const std::string home_answer = "echo " + home.path;
    const std::string named_answer = "echo " + named.string();
    const std::string real_answer = "exec " + real.string() + " \"$@\"";
    const char* named_in_user_dirs = "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    const Case cases[] = {
        {"the named folder", named_answer.c_str(), nullptr, true, true, named / "Vask game"},
        {"a named folder that is not there", named_answer.c_str(), nullptr, false, true, pictures / "Vask game"},
        {"no pictures folder set, ~/Pictures there", home_answer.c_str(), nullptr, false, true, pictures / "Vask game"},
        {"no answer, ~/Pictures there", "exit 1", nullptr, true, true, pictures / "Vask game"},
        {"no pictures folder set, nor ~/Pictures", home_answer.c_str(), nullptr, false, false, data_folder},
        {"no xdg-user-dir, ~/Pictures there", nullptr, nullptr, false, true, pictures / "Vask game"},
        {"the real one, from user-dirs.dirs", real_answer.c_str(), named_in_user_dirs, true, true, named / "Vask game"},
        {"the real one, without user-dirs.dirs", real_answer.c_str(), nullptr, true, false, data_folder},
    };
    TempDir elsewhere;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty home, whatever an earlier one left.
        for (const fs::path& folder : {fs::path(home.path), fs::path(data_home.path)}) {
            for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
        }
        if (c.has_named) fs::create_directory(named);
        if (c.has_pictures) fs::create_directory(pictures);
        const fs::path config = fs::path(home.path) / ".config";
        if (c.user_dirs != nullptr) {
            fs::create_directory(config);
            std::ofstream(config / "user-dirs.dirs") << c.user_dirs;
        }
        // The PATH holds the stand-in and the launcher's tools, and nothing else.
        TempDir bin;
        for (const char* tool : {"dirname", "readlink", "mkdir", "ln"}) {
            for (const char* dir : {"/usr/bin", "/bin"}) {
                if (!fs::exists(fs::path(bin.path) / tool) && fs::exists(fs::path(dir) / tool)) {
                    fs::create_symlink(fs::path(dir) / tool, fs::path(bin.path) / tool);
                }
            }
        }
        if (c.answer != nullptr) {
            const fs::path stand_in = fs::path(bin.path) / "xdg-user-dir";
            std::ofstream(stand_in) << "#!/bin/sh\n[ \"$1\" = PICTURES ] || exit 2\n" << c.answer << "\n";
            fs::permissions(stand_in, fs::perms::owner_all);
        }
        const std::string path = "PATH=" + bin.path;
        auto game = start_launch_until(verbose(Launch{VASK_INSTALLED_LAUNCHER, {}, elsewhere.path, true, {path}}),
                                       shows_first_frame);
        ASSERT_TRUE(game);
        ASSERT_TRUE(press_until_output(*game, {"F12"}, "[screenshot000.png] Screenshot saved")) << game->output();
        quit_and_check(*game);
        // The log line gives the whole path, the one place a player who started the game from a menu learns it.
        EXPECT_EQ(rest_of_line(game->output(), "[screenshot000.png] Screenshot saved successfully, "),
                  "1280x720, as " + (c.folder / "screenshot000.png").string())
            << game->output();
        EXPECT_TRUE(fs::is_regular_file(c.folder / "screenshot000.png"));
        std::error_code no_link;
        EXPECT_EQ(fs::read_symlink(c.folder / "assets", no_link), fs::canonical(VASK_INSTALLED_SHEET_DIR))
            << "the folder's link to the tile sheets";
        EXPECT_EQ(fs::exists(data_folder), c.folder == data_folder) << "the per-user data folder, made or not";
    }
    EXPECT_TRUE(fs::is_empty(elsewhere.path)) << "a capture landed in the folder the launcher was started from";
}

// A pictures folder where "Vask game" cannot be made (a file holds the name):
// the launcher says so and plays in the per-user data folder.
TEST_F(InstalledGameTest, CapturesFallBackToTheDataFolderWhereThePicturesFolderRefusesTheirs)
{
    namespace fs = std::filesystem;
    if (std::string_view(VASK_CAPTURE_MODE) == "off") GTEST_SKIP() << "this build leaves F12 to raylib";
    const fs::path pictures = fs::path(home.path) / "Pictures";
    fs::create_directory(pictures);
    std::ofstream(pictures / "Vask game") << "a file in the way";
    TempDir elsewhere;
    auto game = start_launcher(VASK_INSTALLED_LAUNCHER, elsewhere.path);
    ASSERT_TRUE(game);
    ASSERT_TRUE(press_until_output(*game, {"F12"}, "Screenshot saved")) << game->output();
    quit_and_check(*game);
    const fs::path folder = fs::path(data_home.path) / "vask-game";
    EXPECT_NE(game->output().find("vask-game: cannot make " + (pictures / "Vask game").string() +
                                  "; the captures go into " + folder.string() + "\n"),
              std::string::npos)
        << game->output();
    EXPECT_TRUE(fs::is_regular_file(folder / "screenshot000.png"));
    std::ifstream in(pictures / "Vask game");
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), "a file in the way");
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
    const std::filesystem::path icon_file =
        std::filesystem::path(VASK_INSTALLED_ICON_THEME) / "64x64/apps" / (icon[1].str() + ".png");
    EXPECT_TRUE(std::filesystem::is_regular_file(icon_file)) << icon_file;
}

// Every size pixel by pixel: where a size is no whole multiple of the sheet's
// 16-pixel cell (22, 24), the cell is enlarged by the largest whole factor
// that fits and centred, with transparent borders, never blurred.
void expect_player_icons(const std::vector<WindowIcon>& icons, const std::vector<int>& sizes)
{
    ASSERT_EQ(icons.size(), sizes.size());
    for (std::size_t i = 0; i < icons.size(); i++) {
        SCOPED_TRACE(sizes[i]);
        EXPECT_EQ(icons[i].width, sizes[i]);
        EXPECT_EQ(icons[i].height, sizes[i]);
        EXPECT_TRUE(shows_player_cell(icons[i], std::string(VASK_SOURCE_DIR) + "/assets/tiles.png"));
    }
}

TEST(InstalledIcons, EverySizeDesktopsAskForIsThePlayersCell)
{
    const std::vector<int> sizes = {16, 22, 24, 32, 48, 64, 128, 256};
    namespace fs = std::filesystem;
    std::vector<WindowIcon> icons;
    for (const int size : sizes) {
        const std::string side = std::to_string(size);
        const fs::path file = fs::path(VASK_INSTALLED_ICON_THEME) / (side + "x" + side) / "apps/vask-game.png";
        std::string error;
        const std::vector<WindowIcon> read = read_icon_file(file.string(), error);
        ASSERT_EQ(read.size(), 1u) << error;
        icons.push_back(read[0]);
    }
    expect_player_icons(icons, sizes);
}

TEST(WindowsIcon, HoldsThePlayersCellAtEachSizeExplorerAsksFor)
{
    TempDir folder;
    const std::string ico = folder.path + "/vask-game.ico";
    std::vector<std::string> arguments = {std::string(VASK_SOURCE_DIR) + "/assets/tiles.png", ico};
    std::istringstream sizes(VASK_WINDOWS_ICON_SIZES);
    for (std::string size; sizes >> size;) arguments.push_back(size);
    WindowProcess make_icon(Launch{VASK_MAKE_ICON, arguments, folder.path, false});
    const auto status = make_icon.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << "make-icon did not exit; output:\n" << make_icon.output();
    ASSERT_EQ(*status, 0) << make_icon.output();
    std::string error;
    const std::vector<WindowIcon> icons = read_icon_file(ico, error);
    EXPECT_TRUE(error.empty()) << error;
    expect_player_icons(icons, {16, 24, 32, 48, 64, 256});
}

} // namespace
} // namespace game::testing
