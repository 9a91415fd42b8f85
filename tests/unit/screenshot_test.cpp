// Screenshots off the frame: the queue of frames' pixels, their turning round
// into a PNG's order, and the screenshot thread writing one file per press,
// in order and all of them by its stop, read back with raylib's PNG loader.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <raylib.h>

#include "game/capture_files.h"
#include "options/own_capture/screenshot_queue.h"
#include "options/own_capture/screenshot_worker.h"

namespace game {
namespace {

namespace fs = std::filesystem;

TEST(ScreenshotQueue, SlotsComeFreeInAnyOrderAndTheOldestIsWrittenFirst)
{
    ScreenshotQueue queue = {};
    std::vector<ScreenshotSlot*> taken;
    for (std::size_t i = 0; i < SCREENSHOT_QUEUE_SLOTS; i++) {
        ScreenshotSlot* slot = free_screenshot_slot(queue);
        ASSERT_NE(slot, nullptr);
        queue_screenshot(queue, *slot, static_cast<int>(i) + 1);
        taken.push_back(slot);
    }
    EXPECT_EQ(free_screenshot_slot(queue), nullptr) << "every slot waits for the thread";

    // The second one freed first: the next frame takes it, and is written last.
    release_screenshot(*taken[1]);
    ScreenshotSlot* again = free_screenshot_slot(queue);
    EXPECT_EQ(again, taken[1]);
    queue_screenshot(queue, *again, 9);
    std::vector<int> files;
    while (ScreenshotSlot* oldest = oldest_screenshot(queue)) {
        files.push_back(oldest->files);
        release_screenshot(*oldest);
    }
    EXPECT_EQ(files, (std::vector<int>{1, 3, 4, 9}));
    EXPECT_EQ(free_screenshot_slot(queue), &queue.slots[0]) << "one screenshot at a time keeps to one slot";
}

TEST(ScreenshotQueue, ASlotKeepsItsMemoryForFramesNoLargerThanBefore)
{
    ScreenshotQueue queue = {};
    ScreenshotSlot& slot = *free_screenshot_slot(queue);
    fit_screenshot_slot(slot, 1920, 1080);
    const std::uint8_t* memory = slot.bgra.data();
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{1, 1}}) {
        fit_screenshot_slot(slot, width, height);
        EXPECT_EQ(slot.bgra.data(), memory) << width << " x " << height << " allocated again";
        EXPECT_EQ(slot.bgra.size(), static_cast<std::size_t>(width) * height * 4);
        EXPECT_EQ(slot.width, width);
        EXPECT_EQ(slot.height, height);
    }
}

// A frame of 2 x 3 pixels as OpenGL reads it: rows bottom up, blue first.
ScreenshotSlot two_by_three()
{
    ScreenshotSlot slot = {};
    fit_screenshot_slot(slot, 2, 3);
    // Pixel (x, y) of the picture, y from the top: red 10 * x + y, green 100 + y, blue 200 + x.
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 2; x++) {
            std::uint8_t* p = slot.bgra.data() + ((2 - y) * 2 + x) * 4;
            p[0] = static_cast<std::uint8_t>(200 + x);
            p[1] = static_cast<std::uint8_t>(100 + y);
            p[2] = static_cast<std::uint8_t>(10 * x + y);
            p[3] = 0; // what the frame buffer's alpha holds does not count
        }
    }
    return slot;
}

void expect_two_by_three(const std::uint8_t* rgba)
{
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 2; x++) {
            const std::uint8_t* p = rgba + (y * 2 + x) * 4;
            EXPECT_EQ(p[0], 10 * x + y) << x << ", " << y;
            EXPECT_EQ(p[1], 100 + y) << x << ", " << y;
            EXPECT_EQ(p[2], 200 + x) << x << ", " << y;
            EXPECT_EQ(p[3], 255) << x << ", " << y;
        }
    }
}

TEST(ScreenshotQueue, TurningRoundGivesRowsTopDownRedFirstAndOpaque)
{
    std::vector<std::uint8_t> rgba;
    turn_screenshot_round(two_by_three(), rgba);
    ASSERT_EQ(rgba.size(), 2u * 3 * 4);
    expect_two_by_three(rgba.data());
}

// The thread writes into the working folder: one of the test's own.
class ScreenshotThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = fs::current_path();
        folder = fs::temp_directory_path() / ("vask-screenshots-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    void TearDown() override
    {
        stop_screenshot_worker();
        ScreenshotResult ignored;
        while (next_screenshot_result(ignored)) {
        }
        fs::current_path(home);
        fs::remove_all(folder);
    }

    // Queues the 2 x 3 frame, to be written `files` times.
    static void queue_frame(int files)
    {
        std::string error;
        ScreenshotSlot* slot = claim_screenshot_slot(2, 3, error);
        ASSERT_NE(slot, nullptr) << error;
        const ScreenshotSlot frame = two_by_three();
        slot->bgra = frame.bgra;
        queue_claimed_screenshot(*slot, files);
    }

    static std::vector<ScreenshotResult> results()
    {
        std::vector<ScreenshotResult> all;
        ScreenshotResult result;
        while (next_screenshot_result(result)) all.push_back(result);
        return all;
    }

    fs::path home;
    fs::path folder;
};

TEST_F(ScreenshotThread, EveryPressIsAFileInOrderAndTheStopWritesThoseStillQueued)
{
    std::ofstream("screenshot001.png") << "the player's own";
    // More frames than slots, one with three presses; the stop comes at once.
    const int presses[] = {1, 3, 1, 1, 1, 1};
    for (int files : presses) queue_frame(files);
    stop_screenshot_worker();

    const std::vector<ScreenshotResult> written = results();
    const std::vector<std::string> names = {"screenshot000.png", "screenshot002.png", "screenshot003.png",
                                            "screenshot004.png", "screenshot005.png", "screenshot006.png",
                                            "screenshot007.png", "screenshot008.png"};
    ASSERT_EQ(written.size(), names.size());
    for (std::size_t i = 0; i < names.size(); i++) {
        SCOPED_TRACE(names[i]);
        EXPECT_TRUE(written[i].saved) << written[i].error;
        EXPECT_EQ(written[i].name, names[i]);
        Image image = LoadImage(names[i].c_str());
        ASSERT_NE(image.data, nullptr);
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 3);
        ASSERT_EQ(image.format, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
        expect_two_by_three(static_cast<const std::uint8_t*>(image.data));
        UnloadImage(image);
    }
    EXPECT_FALSE(fs::exists("screenshot009.png"));
    std::ifstream kept("screenshot001.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the player's own");

    // A screenshot after the stop starts the thread again.
    queue_frame(1);
    wait_for_screenshot_worker();
    const std::vector<ScreenshotResult> later = results();
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].name, "screenshot009.png");
    EXPECT_TRUE(fs::exists("screenshot009.png"));
}

TEST_F(ScreenshotThread, AFileThatCannotBeWrittenIsReportedUnderTheNameItWasToHave)
{
    // The working folder removed while the game runs: no one can write there, root neither.
    fs::remove_all(folder);
    queue_frame(2);
    wait_for_screenshot_worker();
    const std::vector<ScreenshotResult> written = results();
    ASSERT_EQ(written.size(), 2u);
    for (const ScreenshotResult& result : written) {
        EXPECT_FALSE(result.saved);
        EXPECT_EQ(result.name, "screenshot000.png");
        EXPECT_EQ(result.error, "No such file or directory");
    }
}

} // namespace
} // namespace game
