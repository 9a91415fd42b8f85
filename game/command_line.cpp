/*
 * Turns the program's arguments into one CommandLine and builds the texts that the options print.
 * parse_command_line wraps argv in views, and parse_arguments walks them once, passing the word
 * after an option that takes a value to read_seed or read_platform. The first mistake ends the
 * walk with a sentence in `error`, and text the user typed passes through shown_argument before it
 * enters such a sentence. Nothing is printed here: the caller gets strings and flags.
 */
#include "game/command_line.h"

#include <charconv>
#include <limits>
#include <vector>

#include "game/version.h"

namespace game {

// The values that --platform takes, as the usage and the sentences show them.
static constexpr const char* PLATFORM_NAMES = "x11|wayland";

// Taken from the seed's type, so the usage and the error sentences name the same limit,
// 4294967295.
static std::string seed_range()
{
    return "a whole number from 0 to " + std::to_string(std::numeric_limits<std::uint32_t>::max());
}

std::string shown_argument(std::string_view text)
{
    static constexpr const char* HEX_DIGITS = "0123456789abcdef";
    // The cut counts bytes before escaping, so the result can be longer: 40 control bytes such as
    // 0x01 become 160 characters.
    const std::string_view kept = text.substr(0, MOST_QUOTED_BYTES);
    std::string shown;
    for (const char c : kept) {
        // Where char is signed, a byte from 0x80 up would be negative, and its shifted value would
        // index outside HEX_DIGITS.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '\n': shown += "\\n"; break;
        case '\r': shown += "\\r"; break;
        case '\t': shown += "\\t"; break;
        case 0x1b: shown += "\\e"; break;
        case '\\': shown += "\\\\"; break;
        // The sentences quote an argument in double quotes, which one inside
        // it would seem to end.
        case '"': shown += "\\\""; break;
        default:
            if (byte >= 0x20 && byte < 0x7f) {
                shown += c;
            } else {
                // Byte 0xc3 gives \xc3: the high four bits, 12, pick 'c' and the low four pick
                // '3'.
                shown += "\\x";
                shown += HEX_DIGITS[byte >> 4];
                shown += HEX_DIGITS[byte & 0xf];
            }
        }
    }
    if (kept.size() < text.size()) shown += "…";
    return shown;
}

std::string usage_text()
{
    // The names are plain char pointers, which + cannot join, so each expression needs a
    // std::string near its start.
    std::string usage = std::string("usage: ") + COMMAND_NAME + " [" + SEED_OPTION + " N] [" + VERBOSE_OPTION + "] [" +
                        PLATFORM_OPTION + " " + PLATFORM_NAMES + "]\n";
    usage += "Walk among the trees of a new layout, or of the layout of seed N.\n";
    usage += std::string("  ") + SEED_OPTION + " N    play the layout of seed N again, N being\n";
    usage += "              " + seed_range() + "; each run logs its seed\n";
    usage += std::string("  ") + VERBOSE_OPTION + "   log raylib's information lines too, not only its\n";
    usage += "              warnings and errors\n";
    usage += std::string("  ") + PLATFORM_OPTION + " " + PLATFORM_NAMES + "\n";
    usage += "              open the window on X11 or on Wayland, whatever\n";
    usage += "              DISPLAY and WAYLAND_DISPLAY say\n";
    usage += std::string("  ") + SHORT_HELP_OPTION + ", " + HELP_OPTION + "  show these options and exit\n";
    usage += std::string("  ") + VERSION_OPTION + "   show the version and exit\n";
    return usage;
}

std::string version_text(const char* title)
{
    return std::string(COMMAND_NAME) + " (" + title + ") " + GAME_VERSION + "\n";
}

// The seed written in `text`, or the sentence that says why it is none. Only
// decimal digits count: no sign, no spaces, no other base.
static CommandLine read_seed(std::string_view text)
{
    std::uint32_t seed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seed);
    const bool digits_only = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    // "4294967296" ends here. "4294967296x" overflows too, but it is no number at all and gets the
    // sentence below.
    if (error == std::errc::result_out_of_range && digits_only) {
        return {std::nullopt, "the seed " + shown_argument(text) + " is too large: it must be " + seed_range() + "."};
    }
    // from_chars accepts the leading digits of "12x" and stops at the x, so success alone does not
    // prove that the whole text was read.
    if (error != std::errc{} || stop != end || !digits_only) {
        return {std::nullopt, "the seed \"" + shown_argument(text) + "\" is not " + seed_range() + "."};
    }
    return {seed, ""};
}

// The window system that `text` names, or the sentence that says why it is
// none, in `line`.
static void read_platform(std::string_view text, CommandLine& line)
{
    if (text == "x11") {
        line.window_system = X11_WINDOW_SYSTEM;
    } else if (text == "wayland") {
        line.window_system = WAYLAND_WINDOW_SYSTEM;
    } else {
        line.error = std::string("the window system \"") + shown_argument(text) + "\" is not x11 or wayland.";
    }
}

CommandLine parse_command_line(int argc, const char* const* argv)
{
    // With argc 0 both ends are argv itself and the list is empty. The views point into argv's
    // strings, without copying them.
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return parse_arguments(arguments);
}

CommandLine parse_arguments(std::span<const std::string_view> arguments)
{
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); i++) {
        const std::string_view argument = arguments[i];
        if (argument == HELP_OPTION || argument == SHORT_HELP_OPTION) {
            // Only noted, so that the walk goes on: "--help --seed x" still reports the bad seed.
            line.help = true;
            continue;
        }
        if (argument == VERSION_OPTION) {
            line.version = true;
            continue;
        }
        if (argument == VERBOSE_OPTION) {
            line.verbose = true;
            continue;
        }
        if (argument == PLATFORM_OPTION) {
            // The default value doubles as "not given yet", so a second --platform is refused even
            // when it repeats the first.
            if (line.window_system != ANY_WINDOW_SYSTEM) {
                return {std::nullopt, std::string(PLATFORM_OPTION) + " is given more than once."};
            }
            if (i + 1 >= arguments.size()) {
                return {std::nullopt, std::string(PLATFORM_OPTION) + " needs x11 or wayland after it."};
            }
            // The next word is taken as the value whatever it is: "--platform --help" complains
            // about "--help" as a window system.
            read_platform(arguments[++i], line);
            // A fresh result carries the sentence alone, without the options read before it.
            if (!line.error.empty()) return {std::nullopt, line.error};
            continue;
        }
        if (argument != SEED_OPTION) {
            return {std::nullopt, "unknown argument \"" + shown_argument(argument) + "\"; the game takes only " +
                                      SEED_OPTION + " N, N being " + seed_range() + ", " + VERBOSE_OPTION + ", " +
                                      PLATFORM_OPTION + " " + PLATFORM_NAMES + ", " + HELP_OPTION + " or " +
                                      VERSION_OPTION + "."};
        }
        // Tests whether a seed is held, not its value, so seed 0 counts as given.
        if (line.seed) return {std::nullopt, std::string(SEED_OPTION) + " is given more than once."};
        if (i + 1 >= arguments.size()) {
            return {std::nullopt, std::string(SEED_OPTION) + " needs a seed after it, " + seed_range() + "."};
        }
        CommandLine seed = read_seed(arguments[++i]);
        if (!seed.error.empty()) return seed;
        line.seed = seed.seed;
    }
    // Asked for the options or the version, the game shows that and nothing
    // else; the options come first when both are asked for.
    if (line.help) return {std::nullopt, "", true};
    if (line.version) return {std::nullopt, "", false, true};
    return line;
}

} // namespace game
