#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "game/command_line.h"

namespace game {
namespace {

struct Case {
    std::vector<const char*> arguments;             // after the program's name
    std::optional<std::uint32_t> seed;              // when the line is good
    std::string error;                              // the start of the sentence when it is bad, "" when good
    bool help = false;                              // whether the options are asked for
    bool version = false;                           // whether the version is asked for
    bool verbose = false;                           // whether raylib's information lines are asked for
    WindowSystem window_system = ANY_WINDOW_SYSTEM; // the window system asked for
};

// Values as long as an argument can be, far past what a sentence quotes.
const std::string LONG_LETTERS(10000, 'a');
const std::string LONG_DIGITS(10000, '9');
const std::string FORTY_LETTERS(40, 'a');
const std::string LONG_OPTION = "--" + LONG_LETTERS;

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
        {{"--help"}, std::nullopt, "", true},
        {{"-h"}, std::nullopt, "", true},
        {{"--seed", "5", "--help"}, std::nullopt, "", true},
        {{"-h", "--seed", "5"}, std::nullopt, "", true},
        {{"--help", "--fast"}, std::nullopt, "unknown argument \"--fast\""},
        {{"--version"}, std::nullopt, "", false, true},
        {{"--seed", "5", "--version"}, std::nullopt, "", false, true},
        {{"--version", "--help"}, std::nullopt, "", true},
        {{"--version", "--fast"}, std::nullopt, "unknown argument \"--fast\""},
        {{"-v"}, std::nullopt, "unknown argument \"-v\""},
        {{"--verbose"}, std::nullopt, "", false, false, true},
        {{"--verbose", "--seed", "5"}, 5u, "", false, false, true},
        {{"--seed", "5", "--verbose", "--verbose"}, 5u, "", false, false, true},
        {{"--verbose", "--help"}, std::nullopt, "", true},
        {{"--seed", "--verbose"}, std::nullopt, "the seed \"--verbose\" is not "},
        {{"--seed", "-h"}, std::nullopt, "the seed \"-h\" is not "},
        {{"--platform", "x11"}, std::nullopt, "", false, false, false, X11_WINDOW_SYSTEM},
        {{"--platform", "wayland", "--seed", "3"}, 3u, "", false, false, false, WAYLAND_WINDOW_SYSTEM},
        {{"--verbose", "--platform", "x11"}, std::nullopt, "", false, false, true, X11_WINDOW_SYSTEM},
        {{"--platform", "X11"}, std::nullopt, "the window system \"X11\" is not x11 or wayland."},
        {{"--platform", "windows"}, std::nullopt, "the window system \"windows\" is not x11 or wayland."},
        {{"--platform", ""}, std::nullopt, "the window system \"\" is not x11 or wayland."},
        {{"--platform", "x11\n"}, std::nullopt, "the window system \"x11\\n\" is not x11 or wayland."},
        {{"--platform", "--seed", "5"}, std::nullopt, "the window system \"--seed\" is not x11 or wayland."},
        {{"--platform"}, std::nullopt, "--platform needs x11 or wayland after it."},
        {{"--platform", "x11", "--platform", "x11"}, std::nullopt, "--platform is given more than once."},
        {{"--platform", "x11", "--platform", "wayland"}, std::nullopt, "--platform is given more than once."},
        {{"--platform=x11"}, std::nullopt, "unknown argument \"--platform=x11\""},
        {{"--platform", "tty", "--help"}, std::nullopt, "the window system \"tty\" is not x11 or wayland."},
        // Text that would forge a line of the log, or reach the terminal as
        // its own commands, is quoted escaped; a long value is cut.
        {{"--seed", "5\nVask game: your save is lost"},
         std::nullopt,
         "the seed \"5\\nVask game: your save is lost\" is not "},
        {{"--seed", "\x1b]0;title\x07\x1b[2J"}, std::nullopt, "the seed \"\\e]0;title\\x07\\e[2J\" is not "},
        {{"--seed", LONG_LETTERS.c_str()}, std::nullopt, "the seed \"" + FORTY_LETTERS + "…\" is not "},
        {{"--seed", LONG_DIGITS.c_str()}, std::nullopt, "the seed " + std::string(40, '9') + "… is too large"},
        {{LONG_OPTION.c_str()}, std::nullopt, "unknown argument \"--" + std::string(38, 'a') + "…\""},
        {{"\r\tx"}, std::nullopt, "unknown argument \"\\r\\tx\""},
        // A quote inside cannot end the quoted argument early.
        {{"--seed", "1\" plays; \"2"}, std::nullopt, "the seed \"1\\\" plays; \\\"2\" is not "},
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
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(line.version, c.version);
        EXPECT_EQ(line.verbose, c.verbose);
        EXPECT_EQ(line.window_system, c.window_system);
        // However long and whatever it quotes, a sentence is one short line of printable text.
        EXPECT_LT(line.error.size(), 200u) << line.error;
        for (const char ch : line.error) EXPECT_FALSE(ch >= 0 && ch < 0x20) << "a control character in: " << line.error;
        if (c.error.empty()) {
            EXPECT_EQ(line.error, "");
        } else {
            // One sentence: it starts as the case says, names the seeds that
            // can be given (but for a repeated option or a window system),
            // and ends with a full stop.
            EXPECT_EQ(line.error.rfind(c.error, 0), 0u) << line.error;
            EXPECT_EQ(line.error.back(), '.') << line.error;
            EXPECT_EQ(line.error.find(". "), std::string::npos) << line.error;
            if (line.error.find("more than once") == std::string::npos &&
                line.error.rfind("the window system", 0) != 0 && line.error.rfind(PLATFORM_OPTION, 0) != 0) {
                EXPECT_NE(line.error.find(range), std::string::npos) << line.error;
            }
        }
    }
}

// A page's address can hold a NUL, which a C string cannot: an argument read
// whole is refused for it, not cut there into a good seed.
TEST(CommandLineTest, RefusesASeedWithANulInsteadOfEndingItThere)
{
    using namespace std::string_view_literals;
    const std::string_view arguments[] = {"--seed", "4\0002"sv};
    const CommandLine line = parse_arguments(arguments);
    EXPECT_EQ(line.seed, std::nullopt);
    EXPECT_EQ(line.error.rfind("the seed \"4\\x002\" is not ", 0), 0u) << line.error;
}

TEST(CommandLineTest, ShowsAnArgumentOnOneLineOfPrintableTextAndCutsALongOne)
{
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"12abc", "12abc"},
        {"a\\b", "a\\\\b"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"\\\"", "\\\\\\\""},
        {"line\none\r\n", "line\\none\\r\\n"},
        {"\x1b[31mred\x1b[0m", "\\e[31mred\\e[0m"},
        {std::string("nul\0here", 8), "nul\\x00here"},
        {"\x7f\x01", "\\x7f\\x01"},
        // UTF-8, C1 controls and Unicode's invisible ones among it (here a
        // right-to-left override, which turns the text after it around).
        {"\xc3\xa9", "\\xc3\\xa9"},
        {std::string("\xe2\x80\xae") + "evil", "\\xe2\\x80\\xaeevil"},
        {std::string("\xc2\x9b") + "2J", "\\xc2\\x9b2J"},
        {FORTY_LETTERS, FORTY_LETTERS},
        {FORTY_LETTERS + "b", FORTY_LETTERS + "…"},
        {LONG_LETTERS, FORTY_LETTERS + "…"},
        {std::string(39, 'a') + "\n" + "tail", std::string(39, 'a') + "\\n…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(shown_argument(c.text), c.shown);
    }
}

TEST(CommandLineTest, TheUsageNamesEveryOption)
{
    const std::string usage = usage_text();
    EXPECT_EQ(usage.rfind("usage: vask-game [--seed N] [--verbose] [--platform x11|wayland]\n", 0), 0u) << usage;
    for (const char* option :
         {SEED_OPTION, VERBOSE_OPTION, PLATFORM_OPTION, HELP_OPTION, SHORT_HELP_OPTION, VERSION_OPTION, "4294967295"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option << " is not in:\n" << usage;
    }
    EXPECT_EQ(usage.back(), '\n');
}

TEST(CommandLineTest, TheVersionIsOneLineWithTheVersionAfterItsLastSpace)
{
    const std::string version = version_text("Vask game");
    // help2man and GNU's standards: the command, the game's name in
    // parentheses, and the version from the build, after the last space.
    EXPECT_EQ(version, std::string("vask-game (Vask game) ") + VASK_PROJECT_VERSION + "\n");
}

} // namespace
} // namespace game
