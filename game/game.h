// The game shell: start-up, the frame loop, the camera, shutdown and the status line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <raylib.h>

#include "game/command_line.h"
#include "game/player.h"
#include "game/world.h"

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
inline constexpr int WINDOW_WIDTH = 1280; // pixels
inline constexpr int WINDOW_HEIGHT = 720; // pixels
inline constexpr const char* WINDOW_TITLE = "Vask game";
inline constexpr int TARGET_FPS = 60;
inline constexpr Vector2 PLAYER_START = {80.0f, 80.0f};      // world pixels, cell (5, 5)
inline constexpr Vector2 CAMERA_TARGET_SHIFT = {8.0f, 8.0f}; // world pixels, half a cell
inline constexpr float CAMERA_ZOOM = 2.0f;
inline constexpr Color BACKGROUND_COLOR = {0, 0, 0, 255};
inline constexpr int FPS_X = 5; // window pixels
inline constexpr int FPS_Y = 5; // window pixels

inline constexpr const char* STATUS_TEMPLATE = "POS: %v : %v | MODE: %v";
inline constexpr int STATUS_X = 5;  // window pixels
inline constexpr int STATUS_Y = 25; // window pixels
inline constexpr int STATUS_FONT_SIZE = 20;
inline constexpr Color STATUS_COLOR = {230, 41, 55, 255};
inline constexpr std::size_t STATUS_BUFFER_SIZE = 1024; // bytes, terminating NUL included
inline constexpr int STATUS_BUFFER_COUNT = 4;

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------
extern Camera2D camera;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Reads the command line (argc and argv as main has them), opens the window,
// runs the game until the window is to close, and returns the process's exit
// status: BAD_ARGUMENTS_STATUS, before any window opens, for a command line it
// cannot read; EXIT_SUCCESS, with no window, once the options are shown for
// --help or the version for --version (EXIT_FAILURE when they could not be).
int main(int argc, const char* const* argv);

// The layout seed that the command line `line` asks for, or a new one when it
// names none, logged after the game's version; nothing, once the reason is
// reported, when the command line cannot be read.
std::optional<std::uint32_t> choose_layout_seed(const CommandLine& line);

// Opens the window and sets the frame-rate target; false when no window could be made.
bool open_window();
// Places the player and the camera, reads the tile sheet into the window's
// icons and the texture, and makes the world of layout `seed`.
void start_run(std::uint32_t seed);
// Opens the window and starts the run, logging raylib's information lines
// only when `verbose`; says why on standard error and returns false when no
// window could be made.
bool start_game(std::uint32_t seed, bool verbose);
// One frame: update, then draw and present.
void run_frame();
// The drawing half of a frame: the world, the counter and the status line,
// the capture of what is drawn, then the frame presented.
void draw_frame();
void game_loop();
void update();
void draw();
void handle_window_resize();

// Draws the status line for the global player and world, in window coordinates.
void draw_status_line();

// The camera offset that centres the view in a window of the given size (pixels).
Vector2 camera_offset_for_window(int width, int height);

// Writes the shortest text that reads back as exactly `value` (32-bit), in the
// positional form for decimal exponents -4 to 5 and the exponent form otherwise.
// Returns the number of bytes written, at most `size` - 1, NUL-terminated.
std::size_t format_float(char* out, std::size_t size, float value);

const char* tile_type_name(TileType type);
const char* interact_mode_name(InteractMode mode);

// The status line for the player's cell (cell units), the tile type there and the
// mode. The text lives in one of STATUS_BUFFER_COUNT buffers used in turn, so it
// stays valid until that many further lines have been formatted.
const char* format_status_line(Vector2 cell, TileType type, InteractMode mode);

// The status line for `player` standing in `world`: its cell, the tile there, its mode.
const char* status_line_for(const Player& player, const World& world);

} // namespace game
