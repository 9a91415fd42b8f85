// The game's command line: `--seed N` replays the layout of seed N, and
// `--help` (or `-h`) asks for the options. Read before any window opens, so
// that a bad value ends the run at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
inline constexpr const char* COMMAND_NAME = "vask-game"; // the command that starts the game
inline constexpr const char* SEED_OPTION = "--seed";
inline constexpr const char* HELP_OPTION = "--help";
inline constexpr const char* SHORT_HELP_OPTION = "-h";
inline constexpr int BAD_ARGUMENTS_STATUS = 2; // the exit status for a command line the game cannot read
// The most bytes of an argument that a sentence about it quotes; a longer
// one is cut there and shown with "…" after it.
inline constexpr std::size_t MOST_QUOTED_BYTES = 40;

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// What the command line asks for: a layout seed (from 0 to 2^32 - 1), or none
// for a new layout; or the options (`help`), and nothing else; or, when
// `error` is not empty, one sentence saying what is wrong with it.
struct CommandLine {
    std::optional<std::uint32_t> seed;
    std::string error;
    bool help = false;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Reads the arguments after the program's name, argv[1] to argv[argc - 1].
CommandLine parse_command_line(int argc, const char* const* argv);

// `text` as a sentence may show it on one line of a log or a terminal, in
// double quotes: every byte outside printable ASCII escaped (\n, \r, \t, \e,
// else \xHH), a backslash as \\ and a double quote as \", so that no line
// break, terminal escape sequence or invisible character of Unicode's reaches
// the reader raw and no quote inside seems to end the quoted text; and, past
// its first MOST_QUOTED_BYTES bytes, cut and ended with "…".
std::string shown_argument(std::string_view text);

// The game's options, as `--help` prints them: lines that each end in "\n".
std::string usage_text();

} // namespace game
