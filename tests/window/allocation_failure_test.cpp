// Allocations that fail in the capture paths, in the game's own frames in this
// process's window: the capture that wanted the memory stops with one warning
// line, what was written whole stays whole, and the game plays on. The frame
// loop's allocations fail while the test says so (tests/window/allocations.h);
// the frames themselves allocate nothing (allocation_test.cpp), so only the
// capture paths meet the failures.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "game/capture.h"
#include "game/game.h"
#include "game/tiles.h"
#include "tests/window/allocations.h"
#include "tests/window/recording.h"

namespace game::testing {
namespace {

namespace fs = std::filesystem;

// The game's log lines as raylib's own log writes them, in room of their
// own: the log is written while allocations fail.
char log_text[1 << 16];
std::size_t log_length = 0;

void keep_log_line(int level, const char* format, va_list arguments)
{
    if (level < LOG_INFO || log_length + 2 >= sizeof log_text) return;
    const char* prefix = level == LOG_INFO ? "INFO: " : level == LOG_WARNING ? "WARNING: " : "ERROR: ";
    const int prefixed = std::snprintf(log_text + log_length, sizeof log_text - log_length - 1, "%s", prefix);
    if (prefixed < 0) return;
    log_length = std::min(log_length + static_cast<std::size_t>(prefixed), sizeof log_text - 2);
    const int written = std::vsnprintf(log_text + log_length, sizeof log_text - log_length - 1, format, arguments);
    if (written < 0) return;
    log_length = std::min(log_length + static_cast<std::size_t>(written), sizeof log_text - 2);
    log_text[log_length++] = '\n';
    log_text[log_length] = '\0';
}

std::string game_log()
{
    return {log_text, log_length};
}

// One frame as the frame loop runs it, with these capture keys, allocations
// on this thread failing when `failing`.
void frame_with(CaptureKeys keys, bool failing)
{
    // Allocations work again however the frame ends, a throw out of it too.
    struct Failing {
        explicit Failing(bool on)
        {
            if (on) failing_thread = std::this_thread::get_id();
        }
        ~Failing() { failing_thread = std::thread::id(); }
        Failing(const Failing&) = delete;
        Failing& operator=(const Failing&) = delete;
    } failing_now(failing);
    update();
    handle_capture_keys(keys);
    BeginDrawing();
    ClearBackground(BACKGROUND_COLOR);
    BeginMode2D(camera);
    draw();
    EndMode2D();
    draw_status_line();
    capture_drawn_frame();
    EndDrawing();
}

constexpr CaptureKeys NO_KEYS = {0, 0};
constexpr CaptureKeys F12 = {1, 0};
constexpr CaptureKeys CONTROL_F12 = {0, 1};
constexpr int FRAMES = 40; // four recorded frames

TEST(CaptureAllocations, AFailedAllocationStopsThatCaptureWithOneWarningAndTheGamePlaysOn)
{
    ASSERT_TRUE(open_window());
    SetTraceLogCallback(keep_log_line);
    start_run(new_layout_seed());
    // The tile sheet is loaded; the captures go into a folder of the test's own.
    TempDir folder;
    const fs::path source = fs::current_path();
    ASSERT_EQ(chdir(folder.path.c_str()), 0);

    frame_with(NO_KEYS, false);
    frame_with(CONTROL_F12, false);
    for (int i = 0; i < FRAMES; i++) frame_with(NO_KEYS, false);
    ASSERT_NE(game_log().find("GIF recording started"), std::string::npos) << game_log();

    // A screenshot while recording, with no memory for its pixels.
    frame_with(F12, true);
    for (int i = 0; i < FRAMES; i++) frame_with(NO_KEYS, true);
    EXPECT_EQ(count_of(game_log(), "WARNING"), 1) << game_log();
    EXPECT_EQ(count_of(game_log(), "WARNING: SYSTEM: Screenshot could not be taken: Cannot allocate memory"), 1)
        << game_log();

    // The recording went on, and is saved whole.
    frame_with(CONTROL_F12, false);
    EXPECT_EQ(count_of(game_log(), "INFO: SYSTEM: [screenrec000.gif] GIF recording saved successfully"), 1)
        << game_log();

    // A recording that finds no memory for its frames does not start, and
    // leaves no file.
    frame_with(CONTROL_F12, true);
    for (int i = 0; i < FRAMES; i++) frame_with(NO_KEYS, true);
    EXPECT_EQ(count_of(game_log(), "WARNING"), 2) << game_log();
    EXPECT_EQ(count_of(game_log(), "WARNING: SYSTEM: [screenrec001.gif] GIF recording could not be started: Cannot "
                                   "allocate memory"),
              1)
        << game_log();
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(folder.path) / "screenrec001.gif"))) << "a file is left of it";

    // With memory again, the captures work as before.
    frame_with(F12, false);
    wait_for_screenshots();
    EXPECT_EQ(count_of(game_log(), "INFO: SYSTEM: [screenshot000.png] Screenshot saved successfully"), 1) << game_log();
    finish_capture();
    EXPECT_EQ(count_of(game_log(), "WARNING"), 2) << game_log();

    DecodedGif gif;
    expect_whole_recording(fs::path(folder.path) / "screenrec000.gif", gif);
    EXPECT_EQ(read_image(fs::path(folder.path) / "screenshot000.png").width, GetRenderWidth());

    ASSERT_EQ(chdir(source.c_str()), 0);
    unload_tilemap();
}

} // namespace
} // namespace game::testing
