// The capture keys on the real game: F12 screenshots with the next free number,
// Left Control + F12 GIF recordings read back by an independent decoder, a
// recording saved on Escape, a write that fails on the way, and a working
// folder the game cannot write to.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/window/recording.h"

namespace game::testing {
namespace {

namespace fs = std::filesystem;

int count_of(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
    return count;
}

// A working folder with the tile sheet in reach, as assets/.
struct PlayFolder {
    PlayFolder() { fs::create_directory_symlink(fs::path(VASK_SOURCE_DIR) / "assets", fs::path(dir.path) / "assets"); }
    fs::path file(const std::string& name) const { return fs::path(dir.path) / name; }
    TempDir dir;
};

class CaptureTest : public CaptureWindowTest {};

TEST_F(CaptureTest, F12SavesTheFrameUnderTheNextFreeNumber)
{
    PlayFolder folder;
    std::ofstream(folder.file("screenshot000.png")) << "first";
    std::ofstream(folder.file("screenshot001.png")) << "second";

    auto game = start_game(folder.dir.path);
    ASSERT_TRUE(game);
    press_together(*game, {"F12"});
    ASSERT_TRUE(wait_for_output(*game, "Screenshot saved")) << game->output();

    const std::string output = game->output();
    EXPECT_NE(output.find("INFO: SYSTEM: [screenshot002.png] Screenshot saved successfully"), std::string::npos)
        << output;
    // One line, from the game: raylib's own capture is off.
    EXPECT_EQ(count_of(output, "Screenshot"), 1) << output;

    shot = read_image(folder.file("screenshot002.png"));
    EXPECT_EQ(shot.width, GAME_WIDTH);
    EXPECT_EQ(shot.height, GAME_HEIGHT);
    EXPECT_TRUE(shows_player_centred(shot));
    EXPECT_EQ(read_file(folder.file("screenshot000.png")), "first");
    EXPECT_EQ(read_file(folder.file("screenshot001.png")), "second");
    quit(*game);
}

TEST_F(CaptureTest, ARecordingOfTwoSecondsWithAStep)
{
    PlayFolder folder;
    auto game = start_game_with_free_run(1, 0, 2, folder.dir.path);
    ASSERT_TRUE(game);
    record_two_seconds_with_a_step(*game, folder.dir.path, "screenrec000.gif");
    quit(*game);
}

TEST_F(CaptureTest, EscapeWhileRecordingSavesTheRecording)
{
    PlayFolder folder;
    auto game = start_game(folder.dir.path);
    ASSERT_TRUE(game);
    quit_while_recording(*game, folder.file("screenrec000.gif"));
}

TEST_F(CaptureTest, AFailedWriteIsWarnedAboutAndLeavesItsNumberToTheNextCapture)
{
    PlayFolder folder;
    // Files of this game may grow to 8 KiB: room for its log (a file too), not
    // for a screenshot. SIGXFSZ is ignored, so the write fails as on a full disk.
    constexpr int LIMIT_BLOCKS = 16;                     // of 512 bytes, as the shell's ulimit -f counts
    constexpr std::uintmax_t LIMIT = LIMIT_BLOCKS * 512; // bytes
    const std::string limit_and_start = "trap '' XFSZ && ulimit -f " + std::to_string(LIMIT_BLOCKS) + " && exec \"$0\"";
    const Launch limited = {"/bin/sh", {"-c", limit_and_start, VASK_GAME_BINARY}, folder.dir.path, true};
    auto game = start_launch_until(limited, shows_first_frame);
    ASSERT_TRUE(game);
    press_together(*game, {"F12"});
    ASSERT_TRUE(wait_for_output(*game, "Screenshot could not be saved")) << game->output();
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_TRUE(game->running());
    EXPECT_EQ(
        count_of(game->output(), "WARNING: SYSTEM: [screenshot000.png] Screenshot could not be saved: File too large"),
        1)
        << game->output();
    quit(*game);
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder.file("screenshot000.png")))) << "a partly written file is left";

    game = start_game(folder.dir.path);
    ASSERT_TRUE(game);
    press_together(*game, {"F12"});
    ASSERT_TRUE(wait_for_output(*game, "Screenshot saved")) << game->output();
    EXPECT_NE(game->output().find("INFO: SYSTEM: [screenshot000.png] Screenshot saved successfully"), std::string::npos)
        << game->output();
    EXPECT_EQ(read_image(folder.file("screenshot000.png")).width, GAME_WIDTH);
    EXPECT_GT(fs::file_size(folder.file("screenshot000.png")), LIMIT) << "a screenshot this small fits under the limit";
    quit(*game);
}

// A working folder the game cannot write to. Root may write anywhere, so as
// root the game runs as the user nobody, from a copy it can read.
struct UnwritableFolder {
    UnwritableFolder()
    {
        fs::permissions(base.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
        const fs::path play = fs::path(base.path) / "play";
        folder = play.string();
        fs::create_directories(play / "assets");
        fs::copy_file(fs::path(VASK_SOURCE_DIR) / "assets/tiles.png", play / "assets/tiles.png");
        if (geteuid() == 0) {
            const fs::path binary = fs::path(base.path) / "vask-game";
            fs::copy_file(VASK_GAME_BINARY, binary);
            // The X server's cookie, copied where the user nobody can read it.
            // Without one the server checks none, and none is passed.
            std::vector<std::string> as_nobody = {
                "--reuid=65534", "--regid=65534", "--clear-groups", "--", "/usr/bin/env", "-u", "XAUTHORITY"};
            const char* xauthority = std::getenv("XAUTHORITY");
            if (xauthority != nullptr && *xauthority != '\0') {
                const fs::path cookie = fs::path(base.path) / "xauthority";
                fs::copy_file(xauthority, cookie);
                fs::permissions(cookie, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                as_nobody.push_back("XAUTHORITY=" + cookie.string());
            }
            as_nobody.push_back(binary.string());
            launch = {"/usr/bin/setpriv", as_nobody, folder, true};
        } else {
            launch = {VASK_GAME_BINARY, {}, folder, true};
        }
        chmod(folder.c_str(), 0555);
    }
    ~UnwritableFolder() { chmod(folder.c_str(), 0755); }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    TempDir base;
    std::string folder;
    Launch launch;
};

TEST_F(CaptureTest, AnUnwritableFolderGivesWarningsAndTheGameGoesOn)
{
    UnwritableFolder unwritable;
    auto game = start_launch_until(unwritable.launch, shows_first_frame);
    ASSERT_TRUE(game);

    press_together(*game, {"F12"});
    ASSERT_TRUE(wait_for_output(*game, "Screenshot could not be saved")) << game->output();
    press_together(*game, {"Control_L", "F12"});
    ASSERT_TRUE(game->wait_for_frame(shows_indicator, shot, milliseconds(2000))) << game->output();
    std::this_thread::sleep_for(milliseconds(500));
    press_together(*game, {"Control_L", "F12"});
    ASSERT_TRUE(wait_for_output(*game, "GIF recording could not be saved")) << game->output();

    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_TRUE(game->running());
    const std::string output = game->output();
    EXPECT_EQ(count_of(output, "WARNING: SYSTEM: [screenshot000.png] Screenshot could not be saved"), 1) << output;
    EXPECT_EQ(count_of(output, "WARNING: SYSTEM: [screenrec000.gif] GIF recording could not be saved"), 1) << output;
    quit(*game);
    EXPECT_EQ(std::distance(fs::directory_iterator(unwritable.folder), fs::directory_iterator()), 1)
        << "the game wrote into its folder";
}

} // namespace
} // namespace game::testing
