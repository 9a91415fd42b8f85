// A GoogleTest fixture that starts the built game in a real window, and the
// same text drawn by raylib itself for comparison with the status line.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/layouts/layouts.h"
#include "tests/window/harness.h"
#include "tests/window/screen.h"

namespace game::testing {

inline constexpr const char* GAME_TITLE = "Vask game";
inline constexpr const char* REFERENCE_TITLE = "Vask text reference";
inline constexpr int GAME_WIDTH = 1280;
inline constexpr int GAME_HEIGHT = 720;

class GameWindowTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Starts the game in `working_dir` and waits for its window and a first frame
    // that `drawn` accepts (by default: shows_first_frame).
    std::unique_ptr<WindowProcess> start_game(const std::string& working_dir = VASK_SOURCE_DIR);
    // The same with raylib's information lines in its log (--verbose).
    std::unique_ptr<WindowProcess> start_verbose_game(const std::string& working_dir = VASK_SOURCE_DIR);
    std::unique_ptr<WindowProcess> start_game_until(const std::string& working_dir, bool (*drawn)(const Screenshot&));
    // The same for another program with the game's window, such as the installed launcher.
    std::unique_ptr<WindowProcess> start_binary_until(const std::string& binary, const std::string& working_dir,
                                                      bool (*drawn)(const Screenshot&));
    std::unique_ptr<WindowProcess> start_launch_until(const Launch& launch, bool (*drawn)(const Screenshot&));

    // A game of the layout of OPEN_LAYOUT_SEED, whose first frame is checked to
    // show the way free for `cells` steps along (`step_x`, `step_y`).
    std::unique_ptr<WindowProcess> start_game_with_free_run(int step_x, int step_y, int cells,
                                                            const std::string& working_dir = VASK_SOURCE_DIR);
    // The same for another program with the game's window, such as the game under Wine.
    std::unique_ptr<WindowProcess> start_launch_with_free_run(const Launch& launch, int step_x, int step_y, int cells);
    // A game of the layout of TREE_LAYOUT_SEED, whose first frame is checked to
    // show the first tree right of the player TREE_LAYOUT_TREE_AT cells away.
    std::unique_ptr<WindowProcess> start_game_with_tree_ahead();

    // Sends Escape and expects the game to end with status 0.
    void quit(WindowProcess& game);

    // Presses `keys` together and expects the window to cover the screen, the
    // player centred and the counter and the status line `status` top-left.
    void expect_full_screen_after(WindowProcess& game, std::initializer_list<const char*> keys,
                                  const std::string& status);
    // Presses `keys` together and expects the game's own window size back, the
    // player centred and the counter and the status line `status` top-left.
    void expect_window_after(WindowProcess& game, std::initializer_list<const char*> keys, const std::string& status);
    // The status line of a game's first frame `start`: on cell (5, 5), which is
    // free or holds a tree.
    std::string status_line_at_start(const Screenshot& start);

    // The window of a raylib program that draws `text` where the status line goes.
    const Screenshot& reference_text(const std::string& text);

    // Saved as a PNG under the build folder when the test fails.
    void remember(const Screenshot& shot, const std::string& name);

    Screenshot shot;

private:
    std::map<std::string, Screenshot> remembered_;
};

// The window of a raylib program of the test X server that draws `text`
// where the status line goes, at scale 1; drawn once for each text.
const Screenshot& text_reference(const std::string& text);

// `launch` with the command line that asks for the layout of `seed`.
Launch seeded(Launch launch, std::uint32_t seed);
// `launch` with the option that keeps raylib's information lines in the log,
// for a test that reads them (the sheet loaded, the window's class).
Launch verbose(Launch launch);

// `launch` with `library` (a test's own) preloaded into the game
// (LD_PRELOAD).
Launch preloaded(Launch launch, const char* library);

// Whether every cell of the grid that `map` shows (the player on cell (5, 5))
// holds a tree exactly where `rows` (a layout file's) has one; at least
// `least_seen` grid cells must be seen.
::testing::AssertionResult shows_layout(const CellMap& map, const std::vector<std::string>& rows, int least_seen);

// Presses the keys in order, holds them for a few frames and lets them go again;
// returns a few frames later.
void press_together(const WindowProcess& game, std::initializer_list<const char*> keys);
// The resident memory (VmRSS) of process `pid` in KiB, or -1.
long resident_kib(pid_t pid);
// Presses the keys in order and holds them until `answered` holds (or
// `timeout` passes), then lets them go: held as long as the game takes to see
// them, however slow its frames, and pressed again where a press went
// unseen. Whether `answered` came to hold.
bool press_until(const WindowProcess& game, std::initializer_list<const char*> keys,
                 const std::function<bool()>& answered, milliseconds timeout = FRAME_TIMEOUT);
// Presses the keys in order and holds them until the program writes `text`
// (or `timeout` passes), then lets them go: held as long as the game takes to
// see them, however slow its frames, and pressed again where a press went
// unseen. Whether the text came after the first press.
bool press_until_output(const WindowProcess& game, std::initializer_list<const char*> keys, const std::string& text,
                        milliseconds timeout = FRAME_TIMEOUT);
// What follows `part` on the first line of `text` that holds it, to the
// line's end (a carriage return left out); nothing when no line holds it.
std::optional<std::string> rest_of_line(const std::string& text, const std::string& part);

// Waits until the program's output holds `text`.
bool wait_for_output(const WindowProcess& game, const std::string& text, milliseconds timeout = FRAME_TIMEOUT);
// Sends Escape and waits for the program to end: its exit status, or nothing
// if it still runs.
std::optional<int> quit_with_escape(WindowProcess& game);
// Whether raylib's log in `output` (of a game started with --verbose) shows the 448 x 32 tile sheet loaded and
// that same texture unloaded again.
::testing::AssertionResult sheet_loaded_and_unloaded(const std::string& output);

// The counter's colours for good, warning and low frame rates.
bool is_fps_colour(Rgb c);
bool shows_fps_counter(const Screenshot& shot);
bool shows_player_centred(const Screenshot& shot);
// The whole view in a window of `width` x `height` pixels: the counter top-left
// and the player in the middle.
bool shows_view_of_size(const Screenshot& shot, int width, int height);
// The counter in the top-left corner and the player in the middle: the window
// has its final size and the game draws into all of it.
bool shows_first_frame(const Screenshot& shot);

// Started without a display, `binary` (the game or a launcher of it) exits
// with 1 and the game's message.
void expect_fails_without_display(const std::string& binary, const std::string& working_dir);

} // namespace game::testing
