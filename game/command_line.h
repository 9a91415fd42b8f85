// The game's command line: `--seed N` replays the layout of seed N,
// `--verbose` keeps raylib's information lines in the log, `--platform x11`
// or `--platform wayland` opens the window on that window system, and `--help` (or
// `-h`) asks for the options and `--version` for the version. Read before any
// window opens, so that a bad value ends the run at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/window_system.h"

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
inline constexpr const char* COMMAND_NAME = "vask-game"; // the command that starts the game
inline constexpr const char* SEED_OPTION = "--seed";
inline constexpr const char* HELP_OPTION = "--help";
inline constexpr const char* SHORT_HELP_OPTION = "-h";
inline constexpr const char* VERSION_OPTION = "--version";
inline constexpr const char* VERBOSE_OPTION = "--verbose";
inline constexpr const char* PLATFORM_OPTION = "--platform";
inline constexpr int BAD_ARGUMENTS_STATUS = 2; // the exit status for a command line the game cannot read
// The most bytes of an argument that a sentence about it quotes; a longer
// one is cut there and shown with "…" after it.
inline constexpr std::size_t MOST_QUOTED_BYTES = 40;

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// What the command line asks for: a layout seed (from 0 to 2^32 - 1), or none
// for a new layout, and whether raylib's information lines are logged
// (`verbose`), and the window system asked for (`window_system`, none by
// default); or the options (`help`) or the version (`version`), and nothing
// else; or, when `error` is not empty, one sentence saying what is wrong with
// it.
struct CommandLine {
    std::optional<std::uint32_t> seed;
    std::string error;
    bool help = false;
    bool version = false;
    bool verbose = false;
    WindowSystem window_system = ANY_WINDOW_SYSTEM;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Reads the arguments after the program's name, argv[1] to argv[argc - 1].
CommandLine parse_command_line(int argc, const char* const* argv);

// Reads `arguments` (those after the program's name), each whole: a NUL in one
// is a byte of it, as a page's address can hold one, not its end.
CommandLine parse_arguments(std::span<const std::string_view> arguments);

// `text` as a sentence may show it on one line of a log or a terminal, in
// double quotes: every byte outside printable ASCII escaped (\n, \r, \t, \e,
// else \xHH), a backslash as \\ and a double quote as \", so that no line
// break, terminal escape sequence or invisible character of Unicode's reaches
// the reader raw and no quote inside seems to end the quoted text; and, past
// its first MOST_QUOTED_BYTES bytes, cut and ended with "…".
std::string shown_argument(std::string_view text);

// The game's options, as `--help` prints them: lines that each end in "\n".
std::string usage_text();

// The game's version, as `--version` prints it: one line, ended by "\n", in
// the form that GNU's standards give (the command, the game's name `title` in
// parentheses, the version after the last space), which help2man reads.
std::string version_text(const char* title);

} // namespace game
