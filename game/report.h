// Telling the user that the game could not start or go on, and which layout
// it plays.
// Each platform has its own definition, chosen by the build: platform/linux/,
// platform/windows/ or platform/web/.
#pragma once

#include <cstdint>

namespace game {

// Says, where the user will see it, that no window could be opened and what
// the game needs; `title` is the game's name.
void report_no_window(const char* title);

// Says, where the user will see it, that the command line could not be read:
// `sentence` says why. The game then ends without opening a window.
void report_bad_command_line(const char* title, const char* sentence);

// Shows `usage`, the game's options or its version (lines that each end in
// "\n"), where the user who asked for them with --help or --version will see
// them. False, once that is said where it can be, when the text could not be
// shown (its output cannot be written: a full disk, a closed descriptor).
bool report_usage(const char* title, const char* usage);

// Call once the window is open: should the display it is on go away under
// the game, one line says so where the user will see it, and the game exits
// with status 1 through exit(), whose handlers save what the game holds.
// Where no display can go away under a running game, nothing.
void watch_display_end(const char* title);

// Call once the frame loop has ended: where the display can go away in a way
// that ends the loop as a close request would (a Wayland compositor's end,
// which GLFW turns into one), and it has, one line says so and the game exits
// with status 1 through exit(), as above. Otherwise nothing.
void end_if_display_went_away(const char* title);

// The first line in the game's log: the game's name `title` and its version.
void report_version(const char* title, const char* version);

// One line in the game's log naming the seed of this run's layout and how to
// play that layout again.
void report_layout_seed(const char* title, std::uint32_t seed);

} // namespace game
