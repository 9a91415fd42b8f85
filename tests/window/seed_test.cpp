// Layouts by seed on the real game: the seed each run logs, --seed replaying a
// layout (with standard output and error closed too), a command line the game
// cannot read, --help, also where its text cannot be written, and --version.
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/window/game_fixture.h"

namespace game::testing {
namespace {

class SeedTest : public GameWindowTest {};

Launch game_launch(std::vector<std::string> arguments = {})
{
    return Launch{VASK_GAME_BINARY, std::move(arguments), VASK_SOURCE_DIR, true};
}

TEST_F(SeedTest, ASeedShowsTheLayoutWrittenDownForIt)
{
    const auto rows = read_layout_rows(std::string(VASK_SOURCE_DIR) + "/" + OPEN_LAYOUT_FILE);
    ASSERT_EQ(rows.size(), 100u) << OPEN_LAYOUT_FILE;
    auto game = start_launch_until(seeded(game_launch(), OPEN_LAYOUT_SEED), shows_first_frame);
    ASSERT_TRUE(game);
    // The view shows about 25 x 16 cells of the grid from the start.
    EXPECT_TRUE(shows_layout(tree_map(shot), rows, 300));
    EXPECT_NE(game->output().find("Vask game: layout seed 4; --seed 4 plays this layout again\n"), std::string::npos)
        << game->output();
    quit(*game);
}

// Closed, their numbers would go to the next file or connection the game
// opens, and the log into it: into the X server's socket, say.
TEST_F(SeedTest, AGameStartedWithItsOutputAndErrorClosedShowsItsLayoutAndQuits)
{
    const auto rows = read_layout_rows(std::string(VASK_SOURCE_DIR) + "/" + OPEN_LAYOUT_FILE);
    ASSERT_EQ(rows.size(), 100u) << OPEN_LAYOUT_FILE;
    Launch closed = seeded(game_launch(), OPEN_LAYOUT_SEED);
    closed.output = Output::CLOSED;
    auto game = start_launch_until(closed, shows_first_frame);
    ASSERT_TRUE(game);
    EXPECT_TRUE(shows_layout(tree_map(shot), rows, 300));
    quit(*game);
}

TEST_F(SeedTest, ARunWithoutASeedLogsTheSeedThatReplaysItsLayout)
{
    auto first = start_launch_until(game_launch(), shows_first_frame);
    ASSERT_TRUE(first);
    const CellMap map = tree_map(shot);
    std::smatch logged;
    const std::string output = first->output();
    ASSERT_TRUE(std::regex_search(output, logged, std::regex(R"(Vask game: layout seed (\d+); --seed \1 plays)")))
        << output;
    quit(*first);

    auto again = start_launch_until(game_launch({"--seed", logged[1].str()}), shows_first_frame);
    ASSERT_TRUE(again);
    EXPECT_EQ(tree_map(shot).state, map.state) << "seed " << logged[1].str() << " showed another layout";
    quit(*again);
}

TEST_F(SeedTest, ABadCommandLineGetsOneSentenceAndStatusTwoBeforeAnyWindow)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string sentence;
    };
    const Case cases[] = {
        {{"--seed", "abc"}, "the seed \"abc\" is not a whole number from 0 to 4294967295."},
        {{"--seed", "4294967296"}, "the seed 4294967296 is too large: it must be a whole number from 0 to 4294967295."},
        {{"--seed"}, "--seed needs a seed after it, a whole number from 0 to 4294967295."},
        {{"--fast"},
         "unknown argument \"--fast\"; the game takes only --seed N, N being a whole number from 0 to 4294967295, "
         "--verbose, --platform x11|wayland, --help or --version."},
        {{"--platform", "mir"}, "the window system \"mir\" is not x11 or wayland."},
        {{"--platform"}, "--platform needs x11 or wayland after it."},
        // A seed that would forge a second line of the log, one that would
        // send the terminal commands of its own (a title, a cleared screen),
        // and one of 10,000 characters: quoted escaped, and cut.
        {{"--seed", "5\nVask game: layout seed 7; --seed 7 plays this layout again"},
         "the seed \"5\\nVask game: layout seed 7; --seed 7 pla…\" is not a whole number from 0 to 4294967295."},
        {{"--seed", "\x1b]0;owned\x07\x1b[2J"},
         "the seed \"\\e]0;owned\\x07\\e[2J\" is not a whole number from 0 to 4294967295."},
        {{"--seed", std::string(10000, 'x')},
         "the seed \"" + std::string(40, 'x') + "…\" is not a whole number from 0 to 4294967295."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + (c.arguments.size() > 1 ? " " + c.arguments[1].substr(0, 60) : ""));
        WindowProcess game(game_launch(c.arguments));
        const auto status = game.wait_for_exit();
        ASSERT_TRUE(status.has_value()) << "the game did not exit; output:\n" << game.output();
        EXPECT_EQ(*status, 2);
        // The sentence alone: raylib, which logs as it opens the window, said nothing.
        EXPECT_EQ(game.output(), std::string("Vask game: ") + c.sentence + "\n");
    }
}

// A window system asked for on the command line that gives no window is the
// one the line names: Wayland with no compositor (an empty runtime folder and
// no WAYLAND_DISPLAY, though the test's X server is there), X11 without
// DISPLAY.
TEST_F(SeedTest, AChosenWindowSystemThatGivesNoWindowIsNamedInTheNoWindowLine)
{
    const TempDir runtime;
    const struct {
        Launch launch;
        std::string sentence;
    } cases[] = {
        {Launch{VASK_GAME_BINARY,
                {"--platform", "wayland"},
                VASK_SOURCE_DIR,
                true,
                // An entry without "=" removes the variable (glibc's putenv).
                {"XDG_RUNTIME_DIR=" + runtime.path, "WAYLAND_DISPLAY"}},
         "Vask game: could not open a window on Wayland, which --platform wayland asks for; "},
        {Launch{VASK_GAME_BINARY, {"--platform", "x11"}, VASK_SOURCE_DIR, false},
         "Vask game: could not open a window on X11, which --platform x11 asks for; DISPLAY names no X display\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.launch.arguments[1]);
        WindowProcess game(c.launch);
        const auto status = game.wait_for_exit();
        ASSERT_TRUE(status.has_value()) << "the game did not exit; output:\n" << game.output();
        EXPECT_EQ(*status, 1) << game.output();
        EXPECT_NE(game.output().find(c.sentence), std::string::npos) << game.output();
    }
}

TEST_F(SeedTest, HelpShowsTheOptionsWithStatusZeroAndNoWindow)
{
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        WindowProcess game(game_launch({option}));
        const auto status = game.wait_for_exit();
        ASSERT_TRUE(status.has_value()) << "the game did not exit; output:\n" << game.output();
        EXPECT_EQ(*status, 0) << game.output();
        // The options alone: raylib, which logs as it opens the window, said nothing.
        const std::string output = game.output();
        EXPECT_EQ(output.rfind("usage: vask-game [--seed N] [--verbose] [--platform x11|wayland]\n", 0), 0u) << output;
        for (const char* named : {"--seed N", "--verbose", "-h, --help", "--version"}) {
            EXPECT_NE(output.find(named), std::string::npos) << named << " is not in:\n" << output;
        }
        EXPECT_EQ(output.find("INFO:"), std::string::npos) << output;
    }
}

TEST_F(SeedTest, VersionShowsOneLineWithTheProjectsVersionAndStatusZeroAndNoWindow)
{
    const std::vector<std::vector<std::string>> lines = {{"--version"}, {"--seed", "4", "--version"}};
    for (const auto& arguments : lines) {
        SCOPED_TRACE(arguments.size() == 1 ? "--version" : "--seed 4 --version");
        WindowProcess game(game_launch(arguments));
        const auto status = game.wait_for_exit();
        ASSERT_TRUE(status.has_value()) << "the game did not exit; output:\n" << game.output();
        EXPECT_EQ(*status, 0) << game.output();
        // One line, and nothing of raylib's or of a layout: no window opened.
        EXPECT_EQ(game.output(), std::string("vask-game (Vask game) ") + VASK_PROJECT_VERSION + "\n");
    }
}

TEST_F(SeedTest, HelpWhoseTextCannotBeWrittenEndsWithAFailure)
{
    const struct {
        const char* where;
        Output output;
        const char* sentence; // on standard error, where that can be written
    } cases[] = {
        {"a full disk", Output::FULL_DEVICE,
         "Vask game: could not write its options to standard output: No space left on device\n"},
        {"closed output and error", Output::CLOSED, ""},
        {"a pipe without a reader", Output::READER_GONE, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Launch launch = game_launch({"--help"});
        launch.output = c.output;
        WindowProcess game(launch);
        const auto status = game.wait_for_exit();
        ASSERT_TRUE(status.has_value()) << "the game did not exit; output:\n" << game.output();
        EXPECT_EQ(*status, 1) << game.state();
        EXPECT_EQ(game.output(), c.sentence);
    }
}

TEST_F(SeedTest, TheManualPageNamesEveryOptionThatHelpShows)
{
    WindowProcess game(game_launch({"--help"}));
    ASSERT_TRUE(game.wait_for_exit().has_value()) << "the game did not exit; output:\n" << game.output();
    std::ifstream file(std::string(VASK_SOURCE_DIR) + "/packaging/vask-game.6.in");
    ASSERT_TRUE(file) << "packaging/vask-game.6.in cannot be read";
    std::stringstream manual;
    manual << file.rdbuf();
    // The manual's OPTIONS section, where roff writes a minus as \-.
    const std::string text = manual.str();
    const auto start = text.find(".SH OPTIONS");
    ASSERT_NE(start, std::string::npos);
    const std::string options = text.substr(start, text.find(".SH ", start + 1) - start);
    const std::string output = game.output();
    const std::regex option(R"((^|[ ,\[])(--?[a-z]+))");
    int named = 0;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), option); it != std::sregex_iterator(); ++it) {
        std::string roff;
        for (const char c : (*it)[2].str()) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(options.find(roff), std::string::npos) << (*it)[2] << " is not in the manual's OPTIONS";
        named++;
    }
    EXPECT_GE(named, 5) << output;
}

} // namespace
} // namespace game::testing
