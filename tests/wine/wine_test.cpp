// The Windows zip: what it holds, and its game run under Wine in a real window
// of the test X server. scripts/windows --test runs these with
//   VASK_WINDOWS_ZIP      the zip,
//   VASK_WINDOWS_LICENCES the names of its licence texts, in their order
//                         (WINDOWS_LICENCES of scripts/windows.sh),
//   VASK_WINDOW_TEXT_EXE  tests/wine/window_text.cpp built for Windows,
//   WINEPREFIX            a Wine prefix of the test run's own (never a person's ~/.wine),
//   WINE                  the wine command (default: /usr/bin/wine).
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/window/recording.h"
#include "tests/window/window_identity.h"

namespace game::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* NO_WINDOW_MESSAGE = "Could not open a window; the game needs a graphics driver with OpenGL 3.3.";

// The zip's members before its licence texts, in the order they are stored.
const std::vector<std::string> ZIP_FIRST_MEMBERS = {"vask-game.exe", "assets/tiles.png", "README.txt"};

// DLLs that every Windows has; the .exe may import nothing else.
const std::set<std::string> SYSTEM_DLLS = {"GDI32.dll",  "KERNEL32.dll", "msvcrt.dll",   "SHELL32.dll",
                                           "USER32.dll", "WINMM.dll",    "ADVAPI32.dll", "OPENGL32.dll"};

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Standard output of a shell command, and its exit status.
std::pair<std::string, int> run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {out, -1};
    std::array<char, 4096> buffer;
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    return {out, pclose(pipe)};
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back(); // Windows programs end lines so
        lines.push_back(line);
    }
    return lines;
}

std::string wine_command()
{
    return environment("WINE").empty() ? "/usr/bin/wine" : environment("WINE");
}

class WineTest : public CaptureWindowTest {
protected:
    // The zip unpacked once for all tests, as a player unpacks it.
    static void SetUpTestSuite()
    {
        unpacked_ = new TempDir;
        const auto [out, status] =
            run("unzip -q '" + environment("VASK_WINDOWS_ZIP") + "' -d '" + unpacked_->path + "'");
        unzipped_ = status == 0;
    }
    static void TearDownTestSuite()
    {
        delete unpacked_;
        unpacked_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_FALSE(environment("VASK_WINDOWS_ZIP").empty()) << "VASK_WINDOWS_ZIP names no zip";
        ASSERT_FALSE(environment("VASK_WINDOW_TEXT_EXE").empty()) << "VASK_WINDOW_TEXT_EXE names no program";
        ASSERT_FALSE(environment("WINEPREFIX").empty()) << "WINEPREFIX must name the test run's own Wine prefix";
        ASSERT_TRUE(unzipped_) << "the zip could not be unpacked";
    }

    static std::string game_dir() { return unpacked_->path; }
    static std::string exe() { return game_dir() + "/vask-game.exe"; }

    // The unpacked game under Wine, started in `working_dir`.
    static Launch wine_launch(const std::string& working_dir, std::vector<std::string> environment_entries = {})
    {
        // Debian's wine notes on standard error that wine32 is missing, which a 64-bit game does not need.
        environment_entries.push_back("WINEDEBUG=-all");
        return Launch{wine_command(), {exe()}, working_dir, true, environment_entries};
    }

    // The game's window, settled in its place, showing a frame that `drawn` accepts.
    std::unique_ptr<WindowProcess> start_wine_game(const std::string& working_dir, bool (*drawn)(const Screenshot&))
    {
        return start_wine_game(wine_launch(working_dir), drawn);
    }
    std::unique_ptr<WindowProcess> start_wine_game(const Launch& launch, bool (*drawn)(const Screenshot&))
    {
        auto game = start_launch_until(launch, drawn);
        // Wine may move a new window once, just after it appears.
        if (game && !game->wait_until_settled(milliseconds(300))) ADD_FAILURE() << "the window kept moving";
        return game;
    }
    std::unique_ptr<WindowProcess> start_wine_game() { return start_wine_game(game_dir(), shows_first_frame); }

    // A folder to play in, with the zip's tile sheet, as a player's copy of the game.
    static fs::path play_folder(const TempDir& folder)
    {
        fs::copy(fs::path(game_dir()) / "assets", fs::path(folder.path) / "assets", fs::copy_options::recursive);
        return folder.path;
    }

    // Wine's drive Z: is the Linux root.
    std::string logged_path(const fs::path& file) const override
    {
        std::string path = "Z:" + CaptureWindowTest::logged_path(file);
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }

private:
    static inline TempDir* unpacked_ = nullptr;
    static inline bool unzipped_ = false;
};

std::string status_text(int x, int y, const char* tile = "NOTHING")
{
    return "POS: [" + std::to_string(x) + ", " + std::to_string(y) + "] : " + tile + " | MODE: INTERACT";
}

TEST_F(WineTest, ZipHoldsTheGameItsSheetReadmeAndLicences)
{
    std::vector<std::string> members = ZIP_FIRST_MEMBERS;
    std::istringstream licences(environment("VASK_WINDOWS_LICENCES"));
    for (std::string name; licences >> name;) members.push_back("licenses/" + name + ".txt");
    ASSERT_GT(members.size(), ZIP_FIRST_MEMBERS.size()) << "VASK_WINDOWS_LICENCES names no licence";
    EXPECT_EQ(members[ZIP_FIRST_MEMBERS.size()], "licenses/vask-game.txt") << "the game's own licence is not the first";

    const auto [list, status] = run("unzip -Z1 '" + environment("VASK_WINDOWS_ZIP") + "'");
    ASSERT_EQ(status, 0);
    EXPECT_EQ(lines_of(list), members);
    for (const std::string& member : members) {
        EXPECT_GT(fs::file_size(fs::path(game_dir()) / member), 0u) << member;
    }
}

TEST_F(WineTest, ExeIsAStaticGuiProgramWithAnIcon)
{
    const auto [dump, status] = run("x86_64-w64-mingw32-objdump -p '" + exe() + "'");
    ASSERT_EQ(status, 0);
    int imports = 0;
    for (const std::string& line : lines_of(dump)) {
        const std::size_t at = line.find("DLL Name: ");
        if (at == std::string::npos) continue;
        imports++;
        const std::string dll = line.substr(at + 10);
        EXPECT_TRUE(SYSTEM_DLLS.count(dll)) << "imports " << dll << ", which is no system DLL";
    }
    EXPECT_GT(imports, 0) << dump;
    EXPECT_NE(dump.find("(Windows GUI)"), std::string::npos) << "not a GUI-subsystem program";
    // Resource types 3 and 14: the icon's image and the group Explorer shows.
    EXPECT_NE(dump.find("Entry: ID: 0x000003,"), std::string::npos) << "no icon resource";
    EXPECT_NE(dump.find("Entry: ID: 0x00000e,"), std::string::npos) << "no icon group resource";
}

TEST_F(WineTest, ExeCarriesTheGamesVersionAndAManifestOfTheWindowsItIsMadeFor)
{
    // windres reads the .exe's resources back as the text of a resource script.
    const auto [script, status] = run("x86_64-w64-mingw32-windres -i '" + exe() + "' -O rc");
    ASSERT_EQ(status, 0) << "x86_64-w64-mingw32-windres could not read the .exe's resources";
    // The version: its numbers (major, minor, patch, 0) and its text, the project's.
    std::string numbers = VASK_PROJECT_VERSION;
    numbers = numbers.substr(0, numbers.find_first_not_of("0123456789."));
    std::replace(numbers.begin(), numbers.end(), '.', ',');
    std::string spaced;
    for (const char c : numbers) spaced += c == ',' ? std::string(", ") : std::string(1, c);
    EXPECT_NE(script.find(" FILEVERSION " + spaced + ", 0\n"), std::string::npos) << script;
    EXPECT_NE(script.find(" PRODUCTVERSION " + spaced + ", 0\n"), std::string::npos) << script;
    for (const char* name : {"FileVersion", "ProductVersion"}) {
        EXPECT_NE(script.find(std::string("VALUE \"") + name + "\", \"" + VASK_PROJECT_VERSION + "\"\n"),
                  std::string::npos)
            << name << " is not the project's version in:\n"
            << script;
    }
    EXPECT_NE(script.find("VALUE \"ProductName\", \"Vask game\""), std::string::npos) << script;
    // The manifest, id 1 of type 24, with the Windows versions the game is
    // made for (7, 8, 8.1, 10 and 11), and no claim that it scales its own
    // window for the display.
    EXPECT_NE(script.find("1 24 /* RT_MANIFEST */"), std::string::npos) << "no application manifest";
    for (const char* os : {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
        EXPECT_NE(script.find(std::string("<supportedOS Id=\"\"") + os + "\"\"/>"), std::string::npos)
            << "the manifest lacks " << os << ":\n"
            << script;
    }
    EXPECT_EQ(script.find("dpiAware"), std::string::npos) << script;
}

TEST_F(WineTest, WindowIconIsThePlayersCellNotWindowsDefault)
{
    auto game = start_wine_game();
    ASSERT_TRUE(game);
    // Wine hands the window's Windows icons (the big and the small one) to
    // the X server as _NET_WM_ICON; without an icon of the game's own they
    // are Windows' blank default application icon.
    const std::vector<WindowIcon> icons = read_window_icons(game->display(), game->window());
    ASSERT_FALSE(icons.empty()) << "Wine's window has no _NET_WM_ICON";
    for (const WindowIcon& icon : icons) {
        // Windows may resample an icon to the size it wants, which blurs the
        // cell's edges: a tenth of the pixels may differ there.
        EXPECT_TRUE(shows_player_cell(icon, game_dir() + "/assets/tiles.png", 0.1));
    }
    quit(*game);
}

TEST_F(WineTest, OpensItsTitledWindowWithThePlayerCentredAndTreesInTheirTint)
{
    auto game = start_wine_game();
    ASSERT_TRUE(game);
    EXPECT_EQ(game->window_width(), GAME_WIDTH);
    EXPECT_EQ(game->window_height(), GAME_HEIGHT);
    shot = game->capture();
    EXPECT_TRUE(shows_player_centred(shot));
    // Outside the player's cell and the text corner: black, or trees in their tint.
    const Box player_cell = cell_box(shot, 0, 0);
    bool tree_tint_seen = false;
    for (int y = 0; y < shot.height; y++) {
        for (int x = 0; x < shot.width; x++) {
            const bool in_player_cell =
                x >= player_cell.left && x < player_cell.right && y >= player_cell.top && y < player_cell.bottom;
            if (in_player_cell || (x < TEXT_RIGHT && y < TEXT_BOTTOM)) continue;
            const Rgb c = shot.at(x, y);
            tree_tint_seen = tree_tint_seen || c == TREE_GREEN;
            ASSERT_TRUE(c == BACKGROUND || is_tree_shade(c))
                << "pixel " << x << ", " << y << " is " << int(c.r) << " " << int(c.g) << " " << int(c.b);
        }
    }
    EXPECT_TRUE(tree_tint_seen);
}

TEST_F(WineTest, ASeedShowsTheLayoutWrittenDownForItAsOnLinux)
{
    const auto rows = read_layout_rows(std::string(VASK_SOURCE_DIR) + "/" + OPEN_LAYOUT_FILE);
    ASSERT_EQ(rows.size(), 100u) << OPEN_LAYOUT_FILE;
    auto game = start_launch_until(seeded(wine_launch(game_dir()), OPEN_LAYOUT_SEED), shows_first_frame);
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->wait_until_settled(milliseconds(300))) << "the window kept moving";
    shot = game->capture();
    EXPECT_TRUE(shows_layout(tree_map(shot), rows, 300));
    EXPECT_NE(game->output().find("Vask game: layout seed 4; --seed 4 plays this layout again"), std::string::npos)
        << game->output();
    const auto status = quit_with_escape(*game);
    ASSERT_TRUE(status.has_value()) << "the game did not exit";
    EXPECT_EQ(*status, 0) << game->output();
}

TEST_F(WineTest, ATapOfEachKeyStepsOneCellAndTheStatusLineReadsExactly)
{
    struct Step {
        const char* key;
        int step_x, step_y;
        int to_x, to_y; // the player's cell after the step
    };
    // Right and back, up and back: the start needs the cells right of and above it free.
    constexpr Step STEPS[] = {{"d", 1, 0, 6, 5}, {"a", -1, 0, 5, 5}, {"w", 0, -1, 5, 4}, {"s", 0, 1, 5, 5}};
    constexpr milliseconds SHORT_TAP{100}; // well under the move delay of 0.15 s
    // A loaded machine may hold a key too long: another game is taken then.
    constexpr int ATTEMPTS = 8;
    // raylib's own text first: its window comes and goes before the game's opens.
    for (const char* tile : {"NOTHING", "WALL"}) reference_text(status_text(5, 5, tile));
    for (const Step& step : STEPS) reference_text(status_text(step.to_x, step.to_y));
    bool done = false;
    for (int attempt = 0; attempt < ATTEMPTS && !done; attempt++) {
        // A layout with the way right and up free, and the start cell free, so
        // that the steps back onto it are taken.
        auto game = start_launch_with_free_run(wine_launch(game_dir()), 0, -1, 1);
        ASSERT_TRUE(game);
        ASSERT_TRUE(game->wait_until_settled(milliseconds(300))) << "the window kept moving";
        ASSERT_EQ(tree_map(shot).at(1, 0), 0) << "the layout of seed " << OPEN_LAYOUT_SEED;
        ASSERT_TRUE(status_text_matches(shot, reference_text(status_text(5, 5))));
        bool all_short = true;
        for (const Step& step : STEPS) {
            SCOPED_TRACE(step.key);
            const CellMap before = tree_map(shot);
            const Tap tap = tap_and_step(*game, step.key, step.step_x, step.step_y, shot);
            ASSERT_TRUE(tap.stepped);
            all_short = all_short && tap.held <= SHORT_TAP;
            if (!all_short) break; // a loaded machine held the key too long: another game
            // No second step follows a short tap.
            const auto deadline = Clock::now() + milliseconds(400);
            while (Clock::now() < deadline) {
                shot = game->capture();
                ASSERT_EQ(player_shift(before, tree_map(shot), step.step_x, step.step_y, 2), 1);
            }
            EXPECT_TRUE(shows_player_centred(shot));
            EXPECT_TRUE(status_text_matches(shot, reference_text(status_text(step.to_x, step.to_y))));
        }
        done = all_short;
    }
    EXPECT_TRUE(done) << "no start in " << ATTEMPTS << " had every tap short";
}

TEST_F(WineTest, F11AndAltEnterCoverTheScreenAndGiveTheWindowBack)
{
    // raylib's own text first: its window comes and goes before the game's opens.
    for (const char* tile : {"NOTHING", "WALL"}) reference_text(status_text(5, 5, tile));
    auto game = start_wine_game();
    ASSERT_TRUE(game);
    const std::string status = status_line_at_start(shot);
    ASSERT_NO_FATAL_FAILURE(expect_full_screen_after(*game, {"F11"}, status));
    ASSERT_NO_FATAL_FAILURE(expect_window_after(*game, {"F11"}, status));
    ASSERT_NO_FATAL_FAILURE(expect_full_screen_after(*game, {"Alt_L", "Return"}, status));
    ASSERT_NO_FATAL_FAILURE(expect_window_after(*game, {"Alt_R", "Return"}, status));
    ASSERT_NO_FATAL_FAILURE(expect_full_screen_after(*game, {"F11"}, status));
    const auto ended = quit_with_escape(*game);
    ASSERT_TRUE(ended.has_value()) << "Escape did not end the game in full screen";
    EXPECT_EQ(*ended, 0) << game->output();
}

const Ending ENDINGS[] = {ESCAPE, CLOSE_BUTTON};

// The end of the session, as at a logoff or a shutdown: Wine's wineboot sends
// every window WM_QUERYENDSESSION and WM_ENDSESSION, then ends the process.
const Ending SESSION_END = {"SessionEnd",
                            [](const WindowProcess&) {
                                const auto [output, status] =
                                    run("'" + wine_command() + "' wineboot --end-session 2>&1");
                                EXPECT_EQ(status, 0) << output;
                            },
                            true};

// The same with the game minimized, where raylib waits for the next window
// message and the frame loop does not come round: the session's end must
// save the recording all the same.
const Ending SESSION_END_MINIMIZED = {"SessionEndWhileMinimized",
                                      [](const WindowProcess& game) {
                                          const auto [output, status] =
                                              run("'" + wine_command() + "' '" + environment("VASK_WINDOW_TEXT_EXE") +
                                                  "' --minimize '" + GAME_TITLE + "' 2>&1");
                                          ASSERT_EQ(status, 0) << "the game's window was not minimized: " << output;
                                          // Time for the game to reach its wait; the session's end comes in it.
                                          std::this_thread::sleep_for(milliseconds(500));
                                          SESSION_END.end(game);
                                      },
                                      true};

const Ending RECORDING_ENDINGS[] = {ESCAPE, CLOSE_BUTTON, SESSION_END, SESSION_END_MINIMIZED};

class WineEndingTest : public WineTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(WineEndingTest, ExitsWithZeroAfterUnloadingTheSheet)
{
    auto game = start_wine_game(verbose(wine_launch(game_dir())), shows_first_frame);
    ASSERT_TRUE(game);
    GetParam().end(*game);
    const auto status = game->wait_for_exit();
    game->release("Escape");
    ASSERT_TRUE(status.has_value()) << "the game did not exit";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(sheet_loaded_and_unloaded(game->output()));
}

INSTANTIATE_TEST_SUITE_P(Endings, WineEndingTest, ::testing::ValuesIn(ENDINGS),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

class WineRecordingEndingTest : public WineTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(WineRecordingEndingTest, SavesARecordingUnderWay)
{
    TempDir folder;
    const fs::path play = play_folder(folder);
    auto game = start_wine_game(play, shows_first_frame);
    ASSERT_TRUE(game);
    end_while_recording(*game, play / "screenrec000.gif", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Endings, WineRecordingEndingTest, ::testing::ValuesIn(RECORDING_ENDINGS),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

TEST_F(WineTest, RunsWithoutItsTileSheet)
{
    TempDir elsewhere; // no assets/ here
    auto game = start_wine_game(elsewhere.path, shows_fps_counter);
    ASSERT_TRUE(game);
    EXPECT_TRUE(game->running());
    const auto status = quit_with_escape(*game);
    ASSERT_TRUE(status.has_value()) << "the game did not exit";
    EXPECT_EQ(*status, 0) << game->output();
}

// Width and height of a PNG file (pixels), read from its header; zeros when it is none.
std::pair<int, int> png_size(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 24> header = {};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return {0, 0};
    if (header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return {0, 0};
    auto big_endian = [&](int at) {
        return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3];
    };
    return {big_endian(16), big_endian(20)};
}

// Screenshots and recordings beside files of an earlier run: each takes the
// next free number and leaves the older files alone.
TEST_F(WineTest, F12AndARecordingOfTwoSecondsTakeTheNextFreeNumbers)
{
    TempDir folder;
    const fs::path play = play_folder(folder);
    std::ofstream(play / "screenshot000.png") << "an earlier run's";
    std::ofstream(play / "screenrec000.gif") << "an earlier run's";
    auto game = start_launch_with_free_run(wine_launch(play), 1, 0, 2);
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->wait_until_settled(milliseconds(300))) << "the window kept moving";

    press_together(*game, {"F12"});
    ASSERT_TRUE(wait_for_output(*game, "Screenshot saved")) << game->output();
    EXPECT_EQ(rest_of_line(game->output(), "INFO: SYSTEM: [screenshot001.png] Screenshot saved successfully, "),
              "1280x720, as " + logged_path(play / "screenshot001.png"))
        << game->output();
    EXPECT_EQ(png_size(play / "screenshot001.png"), std::make_pair(GAME_WIDTH, GAME_HEIGHT));

    record_two_seconds_with_a_step(*game, play, "screenrec001.gif");
    for (const char* earlier : {"screenshot000.png", "screenrec000.gif"}) {
        EXPECT_TRUE(read_file(play / earlier) == "an earlier run's") << earlier << " was written over";
    }
    const auto status = quit_with_escape(*game);
    ASSERT_TRUE(status.has_value()) << "the game did not exit";
    EXPECT_EQ(*status, 0) << game->output();
}

TEST_F(WineTest, AWindowThatCannotOpenShowsWhyInABoxAndExitsWithOne)
{
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        const char* message;
    } cases[] = {
        // Mesa's cap reaches Wine's OpenGL, so the game's context cannot be made.
        {"no OpenGL 3.3", {}, {"MESA_GL_VERSION_OVERRIDE=2.1"}, NO_WINDOW_MESSAGE},
        {"--platform x11",
         {"--platform", "x11"},
         {},
         "Could not open a window: --platform names one of Linux's window systems; on Windows, leave it out."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Launch launch = wine_launch(game_dir(), c.environment);
        launch.arguments.insert(launch.arguments.end(), c.arguments.begin(), c.arguments.end());
        WindowProcess game(launch);
        // The box has the game's title and is smaller than the game's window, which
        // GLFW may show for a moment before it gives up.
        const bool box = wait_until(
            [&] { return game.find_window(GAME_TITLE, milliseconds(50)) && game.window_width() < GAME_WIDTH; },
            START_TIMEOUT);
        ASSERT_TRUE(box) << "no message box appeared; output:\n" << game.output();
        ASSERT_TRUE(game.wait_until_settled(milliseconds(300)));
        EXPECT_TRUE(game.running()) << "the game ended before the box was answered";

        // A Windows program in the same Wine session reads the box's texts.
        const auto [texts, found] =
            run("'" + wine_command() + "' '" + environment("VASK_WINDOW_TEXT_EXE") + "' '" + GAME_TITLE + "' 2>&1");
        ASSERT_EQ(found, 0) << texts;
        const std::vector<std::string> lines = lines_of(texts);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(c.message)), 1) << texts;

        game.press("Return");
        game.release("Return");
        const auto status = game.wait_for_exit();
        ASSERT_TRUE(status.has_value()) << "the game did not exit once the box was answered";
        EXPECT_EQ(*status, 1);
        EXPECT_NE(game.output().find(std::string("Vask game: ") + c.message), std::string::npos) << game.output();
    }
}

TEST_F(WineTest, ABadSeedShowsItsSentenceInABoxAndExitsWithTwo)
{
    Launch launch = wine_launch(game_dir());
    launch.arguments.insert(launch.arguments.end(), {"--seed", "abc"});
    WindowProcess game(launch);
    const bool box = wait_until([&] { return game.find_window(GAME_TITLE, milliseconds(50)); }, START_TIMEOUT);
    ASSERT_TRUE(box) << "no message box appeared; the game " << game.state() << "; output:\n" << game.output();
    ASSERT_TRUE(game.wait_until_settled(milliseconds(300)));
    EXPECT_LT(game.window_width(), GAME_WIDTH) << "the game's own window opened";

    const auto [texts, found] =
        run("'" + wine_command() + "' '" + environment("VASK_WINDOW_TEXT_EXE") + "' '" + GAME_TITLE + "' 2>&1");
    ASSERT_EQ(found, 0) << texts;
    const std::string sentence = "the seed \"abc\" is not a whole number from 0 to 4294967295.";
    const std::vector<std::string> lines = lines_of(texts);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "T" + sentence.substr(1)), 1) << texts;

    game.press("Return");
    game.release("Return");
    const auto status = game.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << "the game did not exit once the box was answered";
    EXPECT_EQ(*status, 2);
    EXPECT_NE(game.output().find("Vask game: " + sentence), std::string::npos) << game.output();
}

} // namespace
} // namespace game::testing
