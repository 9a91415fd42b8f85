// Allocations that fail in the capture paths, in the game's own frames in this
// process's window: the capture that wanted the memory stops with one warning
// line, what was written whole stays whole, and the game plays on. The frame
// loop's allocations fail while the test says so (tests/window/allocations.h);
// the frames themselves allocate nothing (allocation_test.cpp), so only the
// capture paths meet the failures.
#include <cstdio>
#include <filesystem>
#include <string>

#include <fcntl.h>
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

// Standard output, where raylib and the game write their log lines, into a
// file of the test's own while this lives: the lines are written while
// allocations fail, and a file takes them without any.
class LogFile {
public:
    LogFile() : path_(fs::path(dir_.path) / "log.txt")
    {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file >= 0) {
            dup2(file, STDOUT_FILENO);
            close(file);
        }
    }
    ~LogFile()
    {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    std::string text() const
    {
        std::fflush(stdout);
        return read_file(path_);
    }

private:
    TempDir dir_;
    fs::path path_;
    int saved_ = -1;
};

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
    draw_frame();
}

constexpr CaptureKeys NO_KEYS = {0, 0};
constexpr CaptureKeys F12 = {1, 0};
constexpr CaptureKeys CONTROL_F12 = {0, 1};
constexpr int FRAMES = 40; // four recorded frames

TEST(CaptureAllocations, AFailedAllocationStopsThatCaptureWithOneWarningAndTheGamePlaysOn)
{
    const LogFile log;
    ASSERT_TRUE(open_window());
    start_run(new_layout_seed());
    // The tile sheet is loaded; the captures go into a folder of the test's own.
    TempDir folder;
    const fs::path source = fs::current_path();
    ASSERT_EQ(chdir(folder.path.c_str()), 0);

    frame_with(NO_KEYS, false);
    frame_with(CONTROL_F12, false);
    for (int i = 0; i < FRAMES; i++) frame_with(NO_KEYS, false);
    ASSERT_NE(log.text().find("GIF recording started"), std::string::npos) << log.text();

    // A screenshot while recording, with no memory for its pixels.
    frame_with(F12, true);
    for (int i = 0; i < FRAMES; i++) frame_with(NO_KEYS, true);
    EXPECT_EQ(count_of(log.text(), "WARNING"), 1) << log.text();
    EXPECT_EQ(count_of(log.text(), "WARNING: SYSTEM: Screenshot could not be taken: Cannot allocate memory"), 1)
        << log.text();

    // The recording went on, and is saved whole.
    frame_with(CONTROL_F12, false);
    EXPECT_EQ(count_of(log.text(), "INFO: SYSTEM: [screenrec000.gif] GIF recording saved successfully"), 1)
        << log.text();

    // A recording that finds no memory for its frames does not start, and
    // leaves no file.
    frame_with(CONTROL_F12, true);
    for (int i = 0; i < FRAMES; i++) frame_with(NO_KEYS, true);
    EXPECT_EQ(count_of(log.text(), "WARNING"), 2) << log.text();
    EXPECT_EQ(count_of(log.text(), "WARNING: SYSTEM: [screenrec001.gif] GIF recording could not be started: Cannot "
                                   "allocate memory"),
              1)
        << log.text();
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(folder.path) / "screenrec001.gif"))) << "a file is left of it";

    // With memory again, the captures work as before.
    frame_with(F12, false);
    wait_for_screenshots();
    EXPECT_EQ(count_of(log.text(), "INFO: SYSTEM: [screenshot000.png] Screenshot saved successfully"), 1) << log.text();
    finish_capture();
    EXPECT_EQ(count_of(log.text(), "WARNING"), 2) << log.text();

    DecodedGif gif;
    expect_whole_recording(fs::path(folder.path) / "screenrec000.gif", gif);
    EXPECT_EQ(read_image(fs::path(folder.path) / "screenshot000.png").width, GetRenderWidth());

    ASSERT_EQ(chdir(source.c_str()), 0);
    unload_tilemap();
}

} // namespace
} // namespace game::testing
