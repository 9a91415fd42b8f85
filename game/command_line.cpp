#include "game/command_line.h"

#include <charconv>
#include <limits>
#include <string_view>

namespace game {

static std::string seed_range()
{
    return "a whole number from 0 to " + std::to_string(std::numeric_limits<std::uint32_t>::max());
}

// The seed written in `text`, or the sentence that says why it is none. Only
// decimal digits count: no sign, no spaces, no other base.
static CommandLine read_seed(std::string_view text)
{
    std::uint32_t seed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seed);
    const bool digits_only = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    if (error == std::errc::result_out_of_range && digits_only) {
        return {std::nullopt, "the seed " + std::string(text) + " is too large: it must be " + seed_range() + "."};
    }
    if (error != std::errc{} || stop != end || !digits_only) {
        return {std::nullopt, "the seed \"" + std::string(text) + "\" is not " + seed_range() + "."};
    }
    return {seed, ""};
}

CommandLine parse_command_line(int argc, const char* const* argv)
{
    CommandLine line;
    for (int i = 1; i < argc; i++) {
        const std::string_view argument = argv[i];
        if (argument != SEED_OPTION) {
            return {std::nullopt, "unknown argument \"" + std::string(argument) + "\"; the game takes only " +
                                      SEED_OPTION + " N, N being " + seed_range() + "."};
        }
        if (line.seed) return {std::nullopt, std::string(SEED_OPTION) + " is given more than once."};
        if (i + 1 >= argc) {
            return {std::nullopt, std::string(SEED_OPTION) + " needs a seed after it, " + seed_range() + "."};
        }
        CommandLine seed = read_seed(argv[++i]);
        if (!seed.error.empty()) return seed;
        line.seed = seed.seed;
    }
    return line;
}

} // namespace game
