// The game's log as a player sees it: the game's name and version first, then
// the layout's seed; raylib's information lines (some 50 as the window opens)
// only when asked for with --verbose, its warnings and errors always.
#include <sstream>
#include <string>
#include <vector>

#include "tests/window/game_fixture.h"

namespace game::testing {
namespace {

using LogTest = GameWindowTest;

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int information_lines(const std::vector<std::string>& lines)
{
    int count = 0;
    for (const std::string& line : lines) count += line.rfind("INFO: ", 0) == 0 ? 1 : 0;
    return count;
}

TEST_F(LogTest, StartsWithTheVersionAndLeavesOutRaylibsInformationUnlessVerbose)
{
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        bool verbose;
    } cases[] = {
        {"as a player starts it", {}, false},
        {"with --verbose", {"--verbose"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto game = start_launch_until(seeded(Launch{VASK_GAME_BINARY, c.arguments, VASK_SOURCE_DIR, true}, 4),
                                       shows_first_frame);
        ASSERT_TRUE(game);
        quit(*game);
        const std::string output = game->output();
        const std::vector<std::string> lines = lines_of(output);
        ASSERT_GE(lines.size(), 2u) << output;
        EXPECT_EQ(lines[0], std::string("Vask game ") + VASK_PROJECT_VERSION) << output;
        EXPECT_EQ(lines[1], "Vask game: layout seed 4; --seed 4 plays this layout again") << output;
        if (c.verbose) {
            // raylib's own account of the start: its version, the display, the sheet.
            EXPECT_GE(information_lines(lines), 20) << output;
            for (const char* said : {"INFO: Initializing raylib ", "INFO: DISPLAY: ", "INFO: TEXTURE: "}) {
                EXPECT_NE(output.find(said), std::string::npos) << said << " is not in:\n" << output;
            }
        } else {
            EXPECT_EQ(information_lines(lines), 0) << output;
        }
    }
}

} // namespace
} // namespace game::testing
