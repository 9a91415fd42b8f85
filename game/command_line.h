// The game's command line: `--seed N` replays the layout of seed N. Read
// before any window opens, so that a bad value ends the run at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
inline constexpr const char* SEED_OPTION = "--seed";
inline constexpr int BAD_ARGUMENTS_STATUS = 2; // the exit status for a command line the game cannot read

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// What the command line asks for: a layout seed (from 0 to 2^32 - 1), or none
// for a new layout; or, when `error` is not empty, one sentence saying what is
// wrong with it.
struct CommandLine {
    std::optional<std::uint32_t> seed;
    std::string error;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Reads the arguments after the program's name, argv[1] to argv[argc - 1].
CommandLine parse_command_line(int argc, const char* const* argv);

} // namespace game
