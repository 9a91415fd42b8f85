// Layouts by seed on the real game: the seed each run logs, --seed replaying a
// layout, and a command line the game cannot read.
#include <regex>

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
        const char* sentence;
    };
    const Case cases[] = {
        {{"--seed", "abc"}, "the seed \"abc\" is not a whole number from 0 to 4294967295."},
        {{"--seed", "4294967296"}, "the seed 4294967296 is too large: it must be a whole number from 0 to 4294967295."},
        {{"--seed"}, "--seed needs a seed after it, a whole number from 0 to 4294967295."},
        {{"--fast"},
         "unknown argument \"--fast\"; the game takes only --seed N, N being a whole number from 0 to 4294967295."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
        WindowProcess game(game_launch(c.arguments));
        const auto status = game.wait_for_exit();
        ASSERT_TRUE(status.has_value()) << "the game did not exit; output:\n" << game.output();
        EXPECT_EQ(*status, 2);
        // The sentence alone: raylib, which logs as it opens the window, said nothing.
        EXPECT_EQ(game.output(), std::string("Vask game: ") + c.sentence + "\n");
    }
}

} // namespace
} // namespace game::testing
