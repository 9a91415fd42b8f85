// Capture file numbering and creation, the recording's frames and delays, and
// the GIF palette.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "game/capture.h"
#include "game/game.h"
#include "game/new_file.h"
#include "game/player.h"
#include "game/tiles.h"

namespace game {
namespace {

namespace fs = std::filesystem;

class CaptureFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() /
                 ("vask-capture-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    void touch(const std::string& name) const { std::ofstream(folder / name) << "old"; }

    std::string read(const std::string& name) const
    {
        std::ifstream in(folder / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder;
};

TEST(CaptureFileName, ThreeDigitsAtLeast)
{
    EXPECT_EQ(capture_file_name("screenshot", 0, ".png"), "screenshot000.png");
    EXPECT_EQ(capture_file_name("screenshot", 42, ".png"), "screenshot042.png");
    EXPECT_EQ(capture_file_name("screenrec", 999, ".gif"), "screenrec999.gif");
    EXPECT_EQ(capture_file_name("screenrec", 1000, ".gif"), "screenrec1000.gif");
    EXPECT_EQ(capture_file_name("screenrec", 12345, ".gif"), "screenrec12345.gif");
}

TEST_F(CaptureFolder, LowestFreeNumberFillsGapsAndPassesThreeDigits)
{
    struct Case {
        const char* what;
        std::vector<std::string> existing;
        int expected;
    };
    const Case cases[] = {
        {"empty folder", {}, 0},
        {"two taken", {"screenshot000.png", "screenshot001.png"}, 2},
        {"a gap", {"screenshot000.png", "screenshot002.png"}, 1},
        {"other names", {"screenshot0.png", "screenshot000.gif", "screenrec000.png", "xscreenshot000.png"}, 0},
        {"four digits only", {"screenshot1000.png"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& name : c.existing) touch(name);
        EXPECT_EQ(lowest_free_capture_number(folder, "screenshot", ".png"), c.expected);
    }
}

TEST_F(CaptureFolder, AfterNineHundredNinetyNineComesFourDigits)
{
    for (int i = 0; i < 1000; i++) touch(capture_file_name("screenrec", i, ".gif"));
    ASSERT_EQ(lowest_free_capture_number(folder, "screenrec", ".gif"), 1000);
    std::string error;
    const auto name = write_new_capture_file(folder, "screenrec", ".gif", "GIF", 3, error);
    ASSERT_TRUE(name) << error;
    EXPECT_EQ(*name, "screenrec1000.gif");
}

TEST_F(CaptureFolder, AFolderOrALinkOfThatNameCountsAsTaken)
{
    fs::create_directory(folder / "screenshot000.png");
    fs::create_symlink(folder / "nowhere", folder / "screenshot001.png"); // dangling
    EXPECT_EQ(lowest_free_capture_number(folder, "screenshot", ".png"), 2);

    std::string error;
    const auto name = write_new_capture_file(folder, "screenshot", ".png", "PNG", 3, error);
    ASSERT_TRUE(name) << error;
    EXPECT_EQ(*name, "screenshot002.png");
    EXPECT_TRUE(fs::is_directory(folder / "screenshot000.png"));
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
}

TEST_F(CaptureFolder, WritingNeverOverwritesAndLeavesOldFilesAlone)
{
    touch("screenshot000.png");
    std::string error;
    const auto first = write_new_capture_file(folder, "screenshot", ".png", "new", 3, error);
    const auto second = write_new_capture_file(folder, "screenshot", ".png", "newer", 5, error);
    ASSERT_TRUE(first && second) << error;
    EXPECT_EQ(*first, "screenshot001.png");
    EXPECT_EQ(*second, "screenshot002.png");
    std::ifstream old(folder / "screenshot000.png");
    std::string text;
    old >> text;
    EXPECT_EQ(text, "old");
    EXPECT_EQ(fs::file_size(folder / "screenshot002.png"), 5u);
}

TEST_F(CaptureFolder, OpenNewFileCreatesOnlyWhereNothingIs)
{
    std::FILE* file = open_new_file(folder / "free.png");
    ASSERT_NE(file, nullptr) << std::strerror(errno);
    std::fputs("new", file);
    EXPECT_EQ(std::fclose(file), 0);
    EXPECT_EQ(read("free.png"), "new");

    touch("file.png");
    fs::create_directory(folder / "folder.png");
    fs::create_symlink(folder / "nowhere", folder / "link.png"); // dangling
    for (const char* name : {"file.png", "folder.png", "link.png", "free.png"}) {
        SCOPED_TRACE(name);
        errno = 0;
        file = open_new_file(folder / name);
        EXPECT_EQ(file, nullptr);
        if (file != nullptr) std::fclose(file);
        EXPECT_EQ(errno, EEXIST) << std::strerror(errno);
    }
    EXPECT_EQ(read("file.png"), "old");
    EXPECT_EQ(read("free.png"), "new");
    EXPECT_TRUE(fs::is_directory(folder / "folder.png"));
    EXPECT_FALSE(fs::exists(folder / "nowhere")) << "the link was followed";
}

TEST_F(CaptureFolder, ANameTakenSinceTheSearchIsPassedOver)
{
    // The search found number 0 free; two files of the numbers from there
    // appeared before the opening, as from a second game in the same folder.
    touch("screenshot000.png");
    touch("screenshot001.png");
    std::string error;
    const auto name = write_capture_file_from(folder, "screenshot", ".png", 0, "new", 3, error);
    ASSERT_TRUE(name) << error;
    EXPECT_EQ(*name, "screenshot002.png");
    EXPECT_EQ(read("screenshot000.png"), "old");
    EXPECT_EQ(read("screenshot001.png"), "old");
    EXPECT_EQ(read("screenshot002.png"), "new");
}

// A write of `size` bytes into `folder` by a child process whose files may
// grow to `limit` bytes only. SIGXFSZ is ignored, so the write fails with
// EFBIG as on a full disk, instead of ending the process.
struct LimitedWrite {
    bool ended = false; // the child ended normally
    bool written = false;
    std::string error;
};

LimitedWrite write_with_size_limit(const fs::path& folder, std::size_t size, rlim_t limit)
{
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        rlimit limits = {};
        getrlimit(RLIMIT_FSIZE, &limits);
        limits.rlim_cur = limit;
        std::signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limits) != 0) _exit(2);
        const std::vector<char> bytes(size, 'x');
        std::string error;
        const auto name = write_new_capture_file(folder, "screenshot", ".png", bytes.data(), size, error);
        const std::string report = name ? *name : error;
        if (write(channel[1], report.data(), report.size()) < 0) _exit(2);
        _exit(name ? 1 : 0);
    }
    close(channel[1]);
    LimitedWrite result;
    char buffer[256];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) result.error.append(buffer, n);
    close(channel[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return result;
    result.ended = WIFEXITED(status) && WEXITSTATUS(status) != 2;
    result.written = WIFEXITED(status) && WEXITSTATUS(status) == 1;
    return result;
}

TEST_F(CaptureFolder, AFailedWriteLeavesNoFileAndItsNumberIsTakenLater)
{
    struct Case {
        const char* what;
        std::size_t size; // bytes
    };
    constexpr rlim_t LIMIT = 1000; // bytes
    const Case cases[] = {
        {"the write fails", 64 * 1024},
        // Smaller than the stream's buffer: only the flush at the close fails.
        {"the close fails", 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        touch("screenshot000.png");
        const LimitedWrite failed = write_with_size_limit(folder, c.size, LIMIT);
        ASSERT_TRUE(failed.ended) << "the child could not set the limit or report";
        EXPECT_FALSE(failed.written) << "written as " << failed.error;
        EXPECT_EQ(failed.error, std::strerror(EFBIG));
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "screenshot001.png"))) << "a partly written file is left";
        EXPECT_EQ(read("screenshot000.png"), "old");

        const std::vector<char> bytes(c.size, 'y');
        std::string error;
        const auto name = write_new_capture_file(folder, "screenshot", ".png", bytes.data(), bytes.size(), error);
        ASSERT_TRUE(name) << error;
        EXPECT_EQ(*name, "screenshot001.png");
        EXPECT_EQ(fs::file_size(folder / *name), c.size);
    }
}

TEST_F(CaptureFolder, AFolderThatIsNotThereGivesAnError)
{
    std::string error;
    EXPECT_FALSE(write_new_capture_file(folder / "missing", "screenshot", ".png", "x", 1, error));
    EXPECT_FALSE(error.empty());
}

TEST(CaptureSteps, F12AloneTakesAScreenshotAndControlF12TogglesARecording)
{
    RecordingState state = {};
    const CaptureKeys none = {0, 0};
    const CaptureKeys f12 = {1, 0};
    const CaptureKeys control_f12 = {0, 1};

    CaptureStep step = next_capture_step(state, none);
    EXPECT_FALSE(step.screenshots > 0 || step.start_recording || step.record_frame || step.stop_recording);

    step = next_capture_step(state, f12);
    EXPECT_EQ(step.screenshots, 1);
    EXPECT_FALSE(state.recording);

    // The starting frame is the first frame of the recording, then every tenth.
    step = next_capture_step(state, control_f12);
    EXPECT_TRUE(step.start_recording && step.record_frame);
    EXPECT_EQ(step.screenshots, 0);
    std::vector<int> recorded;
    for (int frame = 1; frame <= 35; frame++) {
        if (next_capture_step(state, none).record_frame) recorded.push_back(frame);
    }
    EXPECT_EQ(recorded, (std::vector<int>{10, 20, 30}));

    // A screenshot while recording leaves the recording running.
    step = next_capture_step(state, f12);
    EXPECT_EQ(step.screenshots, 1);
    EXPECT_TRUE(state.recording);

    step = next_capture_step(state, control_f12);
    EXPECT_TRUE(step.stop_recording);
    EXPECT_FALSE(step.record_frame || step.screenshots > 0);
    EXPECT_FALSE(state.recording);
    EXPECT_FALSE(next_capture_step(state, none).record_frame);
}

TEST(CaptureSteps, EveryF12PressSinceTheLastFrameIsAScreenshotAndControlF12TogglesOnceAFrame)
{
    struct Case {
        const char* what;
        CaptureKeys keys;
        int screenshots;
        bool toggles;
    };
    const Case cases[] = {
        {"three presses in one frame's events", {3, 0}, 3, false},
        {"seventeen, more than raylib's queue of pressed keys holds", {17, 0}, 17, false},
        {"two presses with Left Control held", {0, 2}, 0, true},
        {"one press with Left Control and two without, in one frame", {2, 1}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool recording : {false, true}) {
            RecordingState state = {recording, 3};
            const CaptureStep step = next_capture_step(state, c.keys);
            EXPECT_EQ(step.screenshots, c.screenshots);
            EXPECT_EQ(step.start_recording, c.toggles && !recording);
            EXPECT_EQ(step.stop_recording, c.toggles && recording);
            EXPECT_EQ(state.recording, recording != c.toggles);
        }
    }
}

TEST(CaptureSteps, TheIndicatorBlinksEveryFifteenFramesOnlyWhileRecording)
{
    RecordingState state = {};
    EXPECT_FALSE(indicator_visible(state));
    next_capture_step(state, {0, 1});
    std::vector<bool> shown;
    for (int frame = 0; frame < 60; frame++) {
        shown.push_back(indicator_visible(state));
        next_capture_step(state, {0, 0});
    }
    for (int frame = 0; frame < 60; frame++) EXPECT_EQ(shown[frame], (frame / 15) % 2 == 0) << frame;
    next_capture_step(state, {0, 1});
    EXPECT_FALSE(indicator_visible(state));
}

TEST(FrameDelays, MatchTheTimeBetweenCapturesAndAddUp)
{
    // Ten frames at 60 frames a second are 16.7 cs, not the 10 cs of a fixed stamp.
    EXPECT_EQ(frame_delay_cs(10.0 / 60.0, 0), 17);

    // Twelve captures 1/6 s apart: the rounding is carried, so the total is 2 s.
    long stamped = 0;
    for (int i = 1; i <= 12; i++) {
        const int delay = frame_delay_cs(i * 10.0 / 60.0, stamped);
        EXPECT_TRUE(delay == 16 || delay == 17) << delay;
        stamped += delay;
    }
    EXPECT_EQ(stamped, 200);

    // A slow machine's longer gaps are stamped as they were.
    EXPECT_EQ(frame_delay_cs(0.5, 0), 50);
    // Never shorter than viewers show faithfully.
    EXPECT_EQ(frame_delay_cs(0.001, 0), MIN_FRAME_DELAY_CS);
}

PaletteEntry entry(Color c)
{
    return {c.r, c.g, c.b};
}

bool same(PaletteEntry a, PaletteEntry b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

TEST(GifPalette, HoldsTheGamesColoursExactly)
{
    const GifPalette& palette = gif_palette();
    // The colours the game draws: background, tints over the sheet's white and
    // greys, the status text and the counter's colours.
    std::vector<PaletteEntry> game_colors = {entry(BACKGROUND_COLOR), entry(STATUS_COLOR), entry(LIME), entry(ORANGE)};
    for (const Color tint : {tree_tile.color, PLAYER_TINT}) {
        for (const int grey : {255, 210, 170}) {
            const auto shade = [grey](unsigned char v) { return static_cast<std::uint8_t>((v * grey + 127) / 255); };
            game_colors.push_back({shade(tint.r), shade(tint.g), shade(tint.b)});
        }
    }
    std::set<int> indices;
    for (const PaletteEntry c : game_colors) {
        const std::uint8_t index = palette_index(palette, c);
        EXPECT_TRUE(same(palette.colors[index], c)) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        indices.insert(index);
    }
    EXPECT_EQ(indices.size(), game_colors.size()) << "two of the game's colours share an entry";

    // One off by a rounding step still gives the game's colour.
    const PaletteEntry player_off = {1, 81, 173};
    EXPECT_TRUE(same(palette.colors[palette_index(palette, player_off)], entry(PLAYER_TINT)));
}

TEST(GifPalette, OtherColoursGoToTheirNearestCubeEntry)
{
    const GifPalette& palette = gif_palette();
    const PaletteEntry others[] = {{255, 255, 255}, {128, 64, 200}, {12, 250, 99}, {90, 90, 90}};
    for (const PaletteEntry c : others) {
        const PaletteEntry got = palette.colors[palette_index(palette, c)];
        // The cube's steps are 51 apart: the nearest level is at most 25 away.
        EXPECT_LE(std::abs(got.r - c.r), 25);
        EXPECT_LE(std::abs(got.g - c.g), 25);
        EXPECT_LE(std::abs(got.b - c.b), 25);
    }
    EXPECT_TRUE(same(palette.colors[palette_index(palette, {255, 255, 255})], {255, 255, 255}));
}

TEST(GifPalette, MappingAFrameGivesEachPixelItsEntry)
{
    const GifPalette& palette = gif_palette();
    const std::uint8_t rgba[] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 82, 172, 255, 230, 41, 55, 255, 0, 0, 0, 255};
    std::uint8_t indices[5] = {};
    map_to_palette(palette, rgba, 5, indices);
    for (int i = 0; i < 5; i++) {
        const PaletteEntry want = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]};
        EXPECT_TRUE(same(palette.colors[indices[i]], want)) << i;
    }
}

} // namespace
} // namespace game
