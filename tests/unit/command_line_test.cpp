#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/command_line.h"

namespace game {
namespace {

struct Case {
    std::vector<const char*> arguments; // after the program's name
    std::optional<std::uint32_t> seed;  // when the line is good
    const char* error;                  // the sentence when it is bad, "" when good
};

TEST(CommandLineTest, ReadsTheSeedOrSaysWhatIsWrong)
{
    const std::string range = "a whole number from 0 to 4294967295";
    const Case cases[] = {
        {{}, std::nullopt, ""},
        {{"--seed", "0"}, 0u, ""},
        {{"--seed", "4"}, 4u, ""},
        {{"--seed", "007"}, 7u, ""},
        {{"--seed", "4294967295"}, 4294967295u, ""},
        {{"--seed", "4294967296"}, std::nullopt, "the seed 4294967296 is too large: it must be "},
        {{"--seed", "99999999999999999999999"}, std::nullopt, "the seed 99999999999999999999999 is too large"},
        {{"--seed", "-1"}, std::nullopt, "the seed \"-1\" is not "},
        {{"--seed", "+1"}, std::nullopt, "the seed \"+1\" is not "},
        {{"--seed", "12abc"}, std::nullopt, "the seed \"12abc\" is not "},
        {{"--seed", "0x10"}, std::nullopt, "the seed \"0x10\" is not "},
        {{"--seed", " 5"}, std::nullopt, "the seed \" 5\" is not "},
        {{"--seed", "1.5"}, std::nullopt, "the seed \"1.5\" is not "},
        {{"--seed", ""}, std::nullopt, "the seed \"\" is not "},
        {{"--seed", "abc"}, std::nullopt, "the seed \"abc\" is not a whole number from 0 to 4294967295."},
        {{"--seed"}, std::nullopt, "--seed needs a seed after it, "},
        {{"--seed", "1", "--seed", "2"}, std::nullopt, "--seed is given more than once."},
        {{"--seed=5"}, std::nullopt, "unknown argument \"--seed=5\"; the game takes only --seed N"},
        {{"--help"}, std::nullopt, "unknown argument \"--help\""},
        {{"5"}, std::nullopt, "unknown argument \"5\""},
        {{"--seed", "5", "extra"}, std::nullopt, "unknown argument \"extra\""},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"vask-game"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string shown;
        for (const char* a : c.arguments) shown += std::string(" [") + a + "]";
        SCOPED_TRACE("arguments:" + shown);
        const CommandLine line = parse_command_line(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(line.seed, c.seed);
        if (std::string(c.error).empty()) {
            EXPECT_EQ(line.error, "");
        } else {
            // One sentence: it starts as the case says, names the seeds that
            // can be given (but for a repeated option), and ends with a full stop.
            EXPECT_EQ(line.error.rfind(c.error, 0), 0u) << line.error;
            EXPECT_EQ(line.error.back(), '.') << line.error;
            EXPECT_EQ(line.error.find(". "), std::string::npos) << line.error;
            if (line.error.find("more than once") == std::string::npos) {
                EXPECT_NE(line.error.find(range), std::string::npos) << line.error;
            }
        }
    }
}

} // namespace
} // namespace game
