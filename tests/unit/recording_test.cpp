// A recording streamed into its file: the frame delays, the file growing
// frame by frame, dropped frames' time, and a write that fails on the way.
// The files are read back by a small walker of the GIF's blocks.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "game/capture_files.h"
#include "game/frame_queue.h"
#include "game/gif_palette.h"
#include "game/recording.h"
#include "options/own_capture/recording_worker.h"
#include "tests/unit/test_folder.h"

// A gate on the encoder thread's writes. The test binary is linked with
// --wrap=fflush, which sends the game's calls of fflush here: while the gate
// is shut, the first call off the test's own thread (the encoder writing a
// frame out) waits until it is opened again. Every other call goes through.
namespace {
std::mutex gate_mutex;
std::condition_variable gate_moved;
bool gate_shut = false;
bool gate_reached = false; // a write waits at the shut gate
std::thread::id test_thread;
} // namespace

// A file put at a name while a file is closed. The binary is linked with
// --wrap=fclose too: once armed, the next call of fclose first moves
// whatever is at the name to moved.gif and writes another file there, as a
// player (or another program) may do at any moment, and then closes.
namespace {
std::filesystem::path swap_at_close; // empty: not armed
constexpr const char* SWAPPED_IN = "a file put at the name\n";
} // namespace

extern "C" int __real_fclose(std::FILE* file);
extern "C" int __wrap_fclose(std::FILE* file)
{
    if (!swap_at_close.empty()) {
        const std::filesystem::path name = std::exchange(swap_at_close, {});
        std::error_code ignored;
        std::filesystem::rename(name, name.parent_path() / "moved.gif", ignored);
        std::ofstream(name) << SWAPPED_IN;
    }
    return __real_fclose(file);
}

extern "C" int __real_fflush(std::FILE* file);
extern "C" int __wrap_fflush(std::FILE* file)
{
    {
        std::unique_lock lock(gate_mutex);
        if (gate_shut && !gate_reached && std::this_thread::get_id() != test_thread) {
            gate_reached = true;
            gate_moved.notify_all();
            gate_moved.wait(lock, [] { return !gate_shut; });
        }
    }
    return __real_fflush(file);
}

namespace game {
namespace {

namespace fs = std::filesystem;

constexpr int WIDTH = 64;  // pixels
constexpr int HEIGHT = 48; // pixels

// A GIF's blocks as a viewer walks them.
struct WalkedGif {
    bool whole = false;         // every block in place and the trailer last
    std::vector<int> delays_cs; // one per frame
    int total_cs() const
    {
        int total = 0;
        for (int d : delays_cs) total += d;
        return total;
    }
};

std::vector<std::uint8_t> read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

WalkedGif walk_gif(const std::vector<std::uint8_t>& b)
{
    WalkedGif gif;
    constexpr std::size_t HEADER = 6 + 7;
    if (b.size() < HEADER || std::memcmp(b.data(), "GIF89a", 6) != 0) return gif;
    std::size_t at = HEADER;
    if (b[10] & 0x80) at += 3u << ((b[10] & 7) + 1); // the global colour table
    int delay = 0;
    // Skips a chain of sub-blocks; false when the file ends inside it.
    auto skip_sub_blocks = [&] {
        while (at < b.size() && b[at] != 0) at += 1 + b[at];
        if (at >= b.size()) return false;
        at++;
        return true;
    };
    while (at < b.size()) {
        const std::uint8_t introducer = b[at++];
        if (introducer == 0x3b) {
            gif.whole = at == b.size();
            return gif;
        }
        if (introducer == 0x21 && at + 1 < b.size()) {
            const std::uint8_t label = b[at++];
            if (label == 0xf9 && at + 4 < b.size()) delay = b[at + 2] | b[at + 3] << 8;
            if (!skip_sub_blocks()) return gif;
        } else if (introducer == 0x2c && at + 10 <= b.size()) {
            const bool local_table = b[at + 8] & 0x80;
            at += 9 + (local_table ? 3u << ((b[at + 8] & 7) + 1) : 0) + 1; // descriptor, table, LZW code size
            if (!skip_sub_blocks()) return gif;
            gif.delays_cs.push_back(delay);
        } else {
            return gif;
        }
    }
    return gif; // no trailer
}

// RGBA frames of noise in the game's colours: they do not compress much, so
// each frame takes a few KiB of the file.
std::vector<std::uint8_t> noise_frame(std::mt19937& random, int width = WIDTH, int height = HEIGHT)
{
    const GifPalette& palette = gif_palette();
    std::uniform_int_distribution<int> pick(0, palette.exact_count - 1);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const PaletteEntry c = palette.colors[pick(random)];
        rgba[i] = c.r;
        rgba[i + 1] = c.g;
        rgba[i + 2] = c.b;
        rgba[i + 3] = 255;
    }
    return rgba;
}

class RecordingFolder : public FolderTest {
protected:
    std::mt19937 random{7};
};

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

TEST_F(RecordingFolder, AFrameIsTurnedUprightReadInItsChannelOrderAndCutOffOrPaddedBlack)
{
    struct Case {
        const char* what;
        int width, height; // of the frame, pixels; the recording's are 3 x 2
        bool bottom_up;
        bool blue_first;
    };
    const Case cases[] = {
        {"the same size, top down", 3, 2, false, false},
        {"the same size, bottom up, blue first, as read from OpenGL", 3, 2, true, true},
        {"wider and taller, bottom up", 5, 4, true, false},
        {"narrower", 2, 2, false, false},
        {"shorter, bottom up, blue first", 3, 1, true, true},
    };
    const GifPalette& palette = gif_palette();
    const std::uint8_t black = palette_index(palette, {0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recording recording = {};
        std::string error;
        ASSERT_TRUE(start_recording(recording, folder, 3, 2, 0.0, error)) << error;
        // Each pixel of the picture, counted from its top left, in a colour of its own.
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(c.width) * c.height * 4);
        auto colour_at = [&](int x, int y) { return palette.colors[1 + (y * c.width + x) % (GIF_PALETTE_SIZE - 1)]; };
        for (int y = 0; y < c.height; y++) {
            const int stored_row = c.bottom_up ? c.height - 1 - y : y;
            for (int x = 0; x < c.width; x++) {
                const PaletteEntry colour = colour_at(x, y);
                std::uint8_t* pixel = &rgba[(static_cast<std::size_t>(stored_row) * c.width + x) * 4];
                pixel[c.blue_first ? 2 : 0] = colour.r;
                pixel[1] = colour.g;
                pixel[c.blue_first ? 0 : 2] = colour.b;
                pixel[3] = 255;
            }
        }
        ASSERT_TRUE(add_recording_frame(recording, {rgba.data(), c.width, c.height, c.bottom_up, c.blue_first}, 0.0));
        for (int y = 0; y < 2; y++) {
            for (int x = 0; x < 3; x++) {
                const bool inside = x < c.width && y < c.height;
                const std::uint8_t want = inside ? palette_index(palette, colour_at(x, y)) : black;
                EXPECT_EQ(recording.held[y * 3 + x], want) << x << "," << y;
            }
        }
        RecordingSummary summary;
        stop_recording(recording, 1.0, summary, error);
        fs::remove(folder / summary.name);
    }
}

TEST_F(RecordingFolder, TheFileIsReservedAtTheStartAndGrowsFrameByFrame)
{
    std::ofstream(folder / "screenrec000.gif") << "older";
    Recording recording = {};
    std::string error;
    ASSERT_TRUE(start_recording(recording, folder, WIDTH, HEIGHT, 10.0, error)) << error;
    EXPECT_EQ(recording.name, "screenrec001.gif");
    ASSERT_TRUE(fs::exists(folder / "screenrec001.gif")) << "the file is not reserved at the start";

    // Each frame is written once the next one tells its delay, and the file
    // is a whole GIF of the frames so far after each, as a game killed then
    // leaves it.
    constexpr int FRAMES = 12;
    std::uintmax_t size = fs::file_size(folder / "screenrec001.gif");
    for (int i = 0; i < FRAMES; i++) {
        const auto rgba = noise_frame(random);
        ASSERT_TRUE(add_recording_frame(recording, {rgba.data(), WIDTH, HEIGHT, false, false}, 10.0 + i / 6.0))
            << recording.error;
        const std::uintmax_t now = fs::file_size(folder / "screenrec001.gif");
        if (i > 0) {
            EXPECT_GT(now, size) << "frame " << i - 1 << " is not in the file";
        }
        size = now;
        const WalkedGif so_far = walk_gif(read_bytes(folder / "screenrec001.gif"));
        EXPECT_TRUE(so_far.whole) << "the file is not a whole GIF with " << i << " frames written";
        EXPECT_EQ(so_far.delays_cs.size(), static_cast<std::size_t>(i));
    }
    RecordingSummary summary;
    ASSERT_TRUE(stop_recording(recording, 12.0, summary, error)) << error;
    EXPECT_EQ(summary.name, "screenrec001.gif");
    EXPECT_TRUE(summary.kept);
    EXPECT_EQ(summary.frames, FRAMES);
    EXPECT_EQ(summary.shown_cs, 200);

    const WalkedGif gif = walk_gif(read_bytes(folder / "screenrec001.gif"));
    EXPECT_TRUE(gif.whole);
    EXPECT_EQ(gif.delays_cs.size(), static_cast<std::size_t>(FRAMES));
    EXPECT_EQ(gif.total_cs(), 200);
    std::ifstream older(folder / "screenrec000.gif");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "older");
}

// A GIF frame's delay is 16 bits of centiseconds, at most 655.35 s. A gap
// longer than that (the game stopped with Ctrl+Z, say) is the same picture
// again, so that the file's time is the recording's.
TEST_F(RecordingFolder, AGapLongerThanAGifDelayHoldsIsShownByTheSamePictureAgain)
{
    struct Case {
        const char* what;
        double gap;       // seconds between the first frame and the second
        int first_frames; // GIF frames of the first picture
    };
    const Case cases[] = {
        {"a gap that fits", 655.35, 1},
        {"700 s", 700.20, 2},
        {"a centisecond past the most", 655.36, 2},
        {"over twice the most", 1400.00, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recording recording = {};
        std::string error;
        ASSERT_TRUE(start_recording(recording, folder, WIDTH, HEIGHT, 0.0, error)) << error;
        const auto first = noise_frame(random);
        const auto second = noise_frame(random);
        ASSERT_TRUE(add_recording_frame(recording, {first.data(), WIDTH, HEIGHT, false, false}, 0.0));
        ASSERT_TRUE(add_recording_frame(recording, {second.data(), WIDTH, HEIGHT, false, false}, c.gap));
        RecordingSummary summary;
        ASSERT_TRUE(stop_recording(recording, c.gap + 0.5, summary, error)) << error;
        const long recorded_cs = std::lround((c.gap + 0.5) * 100.0);
        EXPECT_EQ(summary.shown_cs, recorded_cs);
        EXPECT_EQ(summary.frames, c.first_frames + 1);

        const WalkedGif gif = walk_gif(read_bytes(folder / summary.name));
        EXPECT_TRUE(gif.whole);
        EXPECT_EQ(gif.total_cs(), recorded_cs) << "the file's frames do not add up to the time recorded";
        ASSERT_EQ(gif.delays_cs.size(), static_cast<std::size_t>(c.first_frames + 1));
        for (int delay : gif.delays_cs) EXPECT_GE(delay, MIN_FRAME_DELAY_CS);
        EXPECT_EQ(gif.delays_cs.back(), 50);
        fs::remove(folder / summary.name);
    }
}

TEST_F(RecordingFolder, FramesDroppedByAFullQueueGiveTheirTimeToTheFrameBefore)
{
    // Frames every 1/6 s into two slots, an encoder that takes one frame for
    // every three that come: some find the queue full.
    Recording recording = {};
    std::string error;
    ASSERT_TRUE(start_recording(recording, folder, WIDTH, HEIGHT, 0.0, error)) << error;
    FrameQueue queue;
    make_frame_queue(queue, 2, WIDTH, HEIGHT);
    constexpr int TICKS = 30;
    int queued = 0;
    auto encode_one = [&] {
        const QueuedFrame* frame = oldest_frame(queue);
        if (frame == nullptr) return;
        ASSERT_TRUE(
            add_recording_frame(recording, {frame->rgba.data(), WIDTH, frame->rows, false, false}, frame->taken));
        release_oldest_frame(queue);
    };
    for (int tick = 0; tick < TICKS; tick++) {
        const auto rgba = noise_frame(random);
        if (QueuedFrame* slot = free_frame_slot(queue)) {
            std::copy(rgba.begin(), rgba.end(), slot->rgba.begin());
            slot->rows = HEIGHT;
            slot->taken = tick / 6.0;
            commit_frame(queue);
            queued++;
        }
        if (tick % 3 == 2) encode_one();
    }
    while (oldest_frame(queue) != nullptr) encode_one();
    RecordingSummary summary;
    ASSERT_TRUE(stop_recording(recording, TICKS / 6.0, summary, error)) << error;

    EXPECT_GT(queue.dropped, 0) << "the queue never filled; the case shows nothing";
    EXPECT_EQ(queued + queue.dropped, TICKS);
    const WalkedGif gif = walk_gif(read_bytes(folder / summary.name));
    ASSERT_TRUE(gif.whole);
    EXPECT_EQ(gif.delays_cs.size(), static_cast<std::size_t>(queued));
    EXPECT_EQ(gif.total_cs(), TICKS * 100 / 6) << "the delays do not add up to the time recorded";
}

// What is done to a recording's name while it runs, from outside.
enum NameChange {
    NAME_KEPT,
    RENAMED_AND_LINKED, // the file renamed to moved.gif, a link to the outside file put at its name
    RENAMED_AND_TAKEN,  // the file renamed to moved.gif, another file written at its name
};

constexpr const char* OTHER_FILE = "someone else's file\n";

// A recording in a child process whose files may grow to `limit` bytes only.
// SIGXFSZ is ignored, so a write fails with EFBIG as on a full disk. The child
// records until a write fails and stops, after `change` once `change_after`
// frames are given; its exit status is the number of frames the summary says
// are kept, or 255 when nothing failed.
int record_with_size_limit(const fs::path& folder, rlim_t limit, NameChange change = NAME_KEPT, int change_after = 0,
                           const fs::path& outside = {})
{
    const pid_t child = fork();
    if (child == 0) {
        rlimit limits = {};
        getrlimit(RLIMIT_FSIZE, &limits);
        limits.rlim_cur = limit;
        std::signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limits) != 0) _exit(254);
        std::mt19937 random(3);
        Recording recording = {};
        std::string error;
        if (!start_recording(recording, folder, WIDTH, HEIGHT, 0.0, error)) _exit(253);
        bool failed = false;
        for (int i = 0; i < 100 && !failed; i++) {
            if (i == change_after && change != NAME_KEPT) {
                std::error_code changed;
                fs::rename(recording.path, folder / "moved.gif", changed);
                if (changed) _exit(252);
                if (change == RENAMED_AND_LINKED) fs::create_symlink(outside, recording.path, changed);
                if (change == RENAMED_AND_TAKEN) std::ofstream(recording.path) << OTHER_FILE;
                if (changed || !fs::exists(fs::symlink_status(recording.path))) _exit(251);
            }
            const auto rgba = noise_frame(random);
            failed = !add_recording_frame(recording, {rgba.data(), WIDTH, HEIGHT, false, false}, i / 6.0);
        }
        const bool stopped_well = failed && recording.error == std::strerror(EFBIG);
        RecordingSummary summary;
        const bool saved = stop_recording(recording, 20.0, summary, error);
        if (saved || !stopped_well) _exit(255);
        _exit(summary.kept ? summary.frames : 0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(RecordingFolder, AFailedWriteLeavesTheWholeFramesAsAShorterGifAndNothingElseTouched)
{
    struct Case {
        const char* what;
        rlim_t limit; // bytes; the header with its palette takes about 800, a frame a few thousand
        NameChange change;
        int change_after; // frames given before the change
        bool kept;
    };
    const Case cases[] = {
        {"the first frame fails", 1500, NAME_KEPT, 0, false},
        {"a later frame fails", 20000, NAME_KEPT, 0, true},
        {"a later frame fails, the file renamed and a link to another put at its name", 20000, RENAMED_AND_LINKED, 2,
         true},
        {"the first frame fails, the file renamed and another put at its name", 1500, RENAMED_AND_TAKEN, 0, false},
    };
    // A file outside the recording's folder, which a link may point to.
    const fs::path outside = folder / "outside" / "other.bin";
    std::string outside_bytes(1000000, '\0');
    for (std::size_t i = 0; i < outside_bytes.size(); i++) outside_bytes[i] = static_cast<char>('a' + i % 26);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path recordings = folder / "recordings";
        fs::remove_all(folder);
        fs::create_directories(recordings);
        fs::create_directories(outside.parent_path());
        std::ofstream(outside, std::ios::binary) << outside_bytes;

        const int frames = record_with_size_limit(recordings, c.limit, c.change, c.change_after, outside);
        ASSERT_GE(frames, 0) << "the child could not record";
        ASSERT_NE(frames, 255) << "no write failed, or the recording was not stopped by it";
        ASSERT_LT(frames, 250) << "the child could not set the limit, start or change the name";
        const std::vector<std::uint8_t> outside_now = read_bytes(outside);
        EXPECT_TRUE(std::equal(outside_now.begin(), outside_now.end(), outside_bytes.begin(), outside_bytes.end()))
            << "the file outside was changed: " << outside_now.size() << " bytes";
        const fs::path at_name = recordings / "screenrec000.gif";
        const fs::path gif_path = c.change == NAME_KEPT ? at_name : recordings / "moved.gif";
        if (c.change == RENAMED_AND_LINKED) {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(at_name))) << "the link put at the name is gone";
        }
        if (c.change == RENAMED_AND_TAKEN) {
            const std::vector<std::uint8_t> other = read_bytes(at_name);
            EXPECT_EQ(std::string(other.begin(), other.end()), OTHER_FILE) << "the file put at the name was touched";
        }
        if (!c.kept) {
            EXPECT_EQ(frames, 0);
            if (c.change == NAME_KEPT) {
                EXPECT_FALSE(fs::exists(gif_path)) << "a file with no whole frame is left";
            } else {
                // The game's own file, no longer at its name, is left where it went, ended.
                const WalkedGif gif = walk_gif(read_bytes(gif_path));
                EXPECT_TRUE(gif.whole) << "the file left is not ended";
                EXPECT_TRUE(gif.delays_cs.empty());
            }
            continue;
        }
        ASSERT_GT(frames, 0);
        ASSERT_TRUE(fs::exists(gif_path)) << "the frames written whole are lost";
        EXPECT_LE(fs::file_size(gif_path), c.limit);
        const std::vector<std::uint8_t> bytes = read_bytes(gif_path);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.back(), 0x3b) << "the file kept does not end in the trailer";
        const WalkedGif gif = walk_gif(bytes);
        EXPECT_TRUE(gif.whole) << "the file kept is not a whole GIF";
        EXPECT_EQ(gif.delays_cs.size(), static_cast<std::size_t>(frames));
    }
}

// The file of a recording whose disk is full by the end of its last whole
// frame: no byte more fits, not even the GIF's trailer. The child process
// records `frames` frames, then may write no more than the file holds, and
// stops; its exit status is the number of frames the summary says are kept,
// or 255 when the stop did not fail with EFBIG.
int stop_with_a_full_disk(const fs::path& folder, int frames)
{
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        std::mt19937 random(5);
        Recording recording = {};
        std::string error;
        if (!start_recording(recording, folder, WIDTH, HEIGHT, 0.0, error)) _exit(253);
        for (int i = 0; i < frames; i++) {
            const auto rgba = noise_frame(random);
            if (!add_recording_frame(recording, {rgba.data(), WIDTH, HEIGHT, false, false}, i / 6.0)) _exit(252);
        }
        rlimit limits = {};
        getrlimit(RLIMIT_FSIZE, &limits);
        limits.rlim_cur = static_cast<rlim_t>(fs::file_size(recording.path));
        if (setrlimit(RLIMIT_FSIZE, &limits) != 0) _exit(254);
        RecordingSummary summary;
        const bool saved = stop_recording(recording, frames / 6.0, summary, error);
        if (saved || error != std::strerror(EFBIG)) _exit(255);
        _exit(summary.kept ? summary.frames : 0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(RecordingFolder, ADiskFullAtTheEndOfTheLastWholeFrameKeepsEveryWholeFrame)
{
    constexpr int FRAMES = 19; // the last is held for its delay when the disk fills
    const int kept = stop_with_a_full_disk(folder, FRAMES);
    ASSERT_GE(kept, 0) << "the child could not record";
    ASSERT_LT(kept, 250) << "the child could not start, record or set the limit, or the stop did not fail";
    EXPECT_EQ(kept, FRAMES - 1) << "the summary does not tell the frames kept";
    const fs::path gif_path = folder / "screenrec000.gif";
    ASSERT_TRUE(fs::exists(gif_path)) << "the whole frames are lost";
    const WalkedGif gif = walk_gif(read_bytes(gif_path));
    EXPECT_TRUE(gif.whole) << "the file kept is not a whole GIF";
    EXPECT_EQ(gif.delays_cs.size(), static_cast<std::size_t>(FRAMES - 1));
}

// A file with nothing worth keeping is removed by its name only if that name
// still holds the game's file at the moment it is removed: another file put
// there while the game closes its own is left alone. Each case runs in a
// child process whose files may grow to `limit` bytes, so that the first
// write fails; its exit status is 0 when the write failed as it should.
TEST_F(RecordingFolder, AFileIsRemovedOnlyWhileItsNameHoldsIt)
{
    struct Case {
        const char* what;
        const char* name;                     // of the file the game makes
        bool (*fail)(const fs::path& folder); // true when it failed with EFBIG
    };
    const Case cases[] = {
        {"a recording whose first frame cannot be written", "screenrec000.gif",
         [](const fs::path& folder) {
             std::mt19937 random(3);
             Recording recording = {};
             std::string error;
             if (!start_recording(recording, folder, WIDTH, HEIGHT, 0.0, error)) return false;
             const auto rgba = noise_frame(random);
             add_recording_frame(recording, {rgba.data(), WIDTH, HEIGHT, false, false}, 0.0);
             swap_at_close = recording.path;
             RecordingSummary summary;
             return !stop_recording(recording, 1.0, summary, error) && error == std::strerror(EFBIG) && !summary.kept;
         }},
        {"a screenshot that cannot be written", "screenshot000.png",
         [](const fs::path& folder) {
             const std::vector<char> bytes(64 * 1024, 'x');
             std::string error;
             swap_at_close = folder / "screenshot000.png";
             return !write_new_capture_file(folder, "screenshot", ".png", bytes.data(), bytes.size(), error) &&
                    error == std::strerror(EFBIG);
         }},
    };
    constexpr rlim_t LIMIT = 1500; // bytes: the recording's header and palette, not a frame
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        const pid_t child = fork();
        if (child == 0) {
            rlimit limits = {};
            getrlimit(RLIMIT_FSIZE, &limits);
            limits.rlim_cur = LIMIT;
            std::signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limits) != 0) _exit(2);
            _exit(c.fail(folder) ? 0 : 1);
        }
        int status = 0;
        ASSERT_TRUE(child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << "the child could not set the limit, or the write did not fail";
        const std::vector<std::uint8_t> at_name = read_bytes(folder / c.name);
        EXPECT_EQ(std::string(at_name.begin(), at_name.end()), SWAPPED_IN) << "the file put at the name was touched";
    }
}

// A recording whose file leaves its name while it runs is ended whole where
// the file is, and its summary says where that is.
TEST_F(RecordingFolder, AFileThatLeftItsNameIsEndedWholeAndSaidToBeGone)
{
    struct Case {
        const char* what;
        void (*change)(const fs::path& recordings, const fs::path& file);
        FilePlace place;
        const char* says; // the log line's words
    };
    const Case cases[] = {
        {"kept", [](const fs::path&, const fs::path&) {}, FILE_AT_NAME, nullptr},
        {"renamed",
         [](const fs::path& recordings, const fs::path& file) { fs::rename(file, recordings / "moved.gif"); },
         FILE_MOVED, "the file was moved while recording: its 6 frames (1.00 s) are kept where it went"},
        {"removed", [](const fs::path&, const fs::path& file) { fs::remove(file); }, FILE_REMOVED,
         "the file was removed while recording: nothing is kept"},
        {"its folder removed", [](const fs::path& recordings, const fs::path&) { fs::remove_all(recordings); },
         FOLDER_REMOVED, "its folder was removed while recording: nothing is kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path recordings = folder / "recordings";
        fs::remove_all(recordings);
        fs::create_directories(recordings);
        Recording recording = {};
        std::string error;
        ASSERT_TRUE(start_recording(recording, recordings, WIDTH, HEIGHT, 0.0, error)) << error;
        const fs::path at_name = recording.path;
        for (int i = 0; i < 6; i++) {
            if (i == 3) c.change(recordings, at_name);
            const auto rgba = noise_frame(random);
            ASSERT_TRUE(add_recording_frame(recording, {rgba.data(), WIDTH, HEIGHT, false, false}, i / 6.0))
                << recording.error;
        }
        RecordingSummary summary;
        ASSERT_TRUE(stop_recording(recording, 1.0, summary, error)) << error;
        EXPECT_EQ(summary.place, c.place);
        const std::optional<std::string> gone = recording_gone_text(summary, true);
        EXPECT_EQ(gone.has_value(), c.says != nullptr);
        if (gone && c.says != nullptr) {
            EXPECT_EQ(*gone, c.says);
        }
        const bool kept = c.place == FILE_AT_NAME || c.place == FILE_MOVED;
        EXPECT_EQ(summary.kept, kept);
        EXPECT_EQ(summary.frames, kept ? 6 : 0);
        const fs::path where = c.place == FILE_MOVED ? recordings / "moved.gif" : at_name;
        if (kept) {
            const WalkedGif gif = walk_gif(read_bytes(where));
            EXPECT_TRUE(gif.whole);
            EXPECT_EQ(gif.delays_cs.size(), 6u);
        }
    }
}

// A recording in the working folder, which is renamed while it runs: "."
// follows the folder, but the file is no longer where it was made, and the
// summary says so.
TEST_F(RecordingFolder, AWorkingFolderRenamedWhileRecordingIsSaidToHaveMovedTheFile)
{
    const fs::path played_in = folder / "play";
    fs::create_directories(played_in);
    const fs::path before = fs::current_path();
    fs::current_path(played_in);
    Recording recording = {};
    std::string error;
    const bool started = start_recording(recording, ".", WIDTH, HEIGHT, 0.0, error);
    RecordingSummary summary;
    bool saved = false;
    if (started) {
        for (int i = 0; i < 6; i++) {
            if (i == 3) fs::rename(played_in, folder / "renamed");
            const auto rgba = noise_frame(random);
            add_recording_frame(recording, {rgba.data(), WIDTH, HEIGHT, false, false}, i / 6.0);
        }
        saved = stop_recording(recording, 1.0, summary, error);
    }
    fs::current_path(before);
    ASSERT_TRUE(started) << error;
    ASSERT_TRUE(saved) << error;
    EXPECT_EQ(summary.place, FILE_MOVED);
    EXPECT_EQ(recording_gone_text(summary, true),
              "the file was moved while recording: its 6 frames (1.00 s) are kept where it went");
    const WalkedGif gif = walk_gif(read_bytes(folder / "renamed" / "screenrec000.gif"));
    EXPECT_TRUE(gif.whole);
    EXPECT_EQ(gif.delays_cs.size(), 6u);
}

// Frames still queued when the recording is stopped are written before the
// file is ended. The encoder is held at its first write while more frames are
// queued and the stop is asked for, so they are surely waiting then.
TEST_F(RecordingFolder, FramesQueuedWhenTheRecordingStopsAreWritten)
{
    constexpr auto LIMIT = std::chrono::seconds(20);
    {
        std::lock_guard lock(gate_mutex);
        test_thread = std::this_thread::get_id();
        gate_shut = true;
        gate_reached = false;
    }
    std::string name;
    std::string error;
    ASSERT_TRUE(start_recording_worker(folder, WIDTH, HEIGHT, 0.0, name, error)) << error;
    // Queues a frame of noise taken at `taken`; false when it found no slot.
    auto queue_frame = [&](double taken) {
        int width = 0;
        int height = 0;
        QueuedFrame* slot = claim_frame_slot(width, height);
        if (slot == nullptr) return false;
        const auto rgba = noise_frame(random, width, height);
        std::copy(rgba.begin(), rgba.end(), slot->rgba.begin());
        slot->rows = height;
        slot->bottom_up = false;
        slot->blue_first = false;
        slot->taken = taken;
        queue_claimed_frame();
        return true;
    };
    // The second frame writes out the first, and that write waits at the gate.
    ASSERT_TRUE(queue_frame(0.0));
    ASSERT_TRUE(queue_frame(1.0 / 6));
    bool reached = false;
    {
        std::unique_lock lock(gate_mutex);
        reached = gate_moved.wait_for(lock, LIMIT, [] { return gate_reached; });
    }
    if (!reached) {
        // Lets the encoder go, so that the recording can end.
        {
            std::lock_guard lock(gate_mutex);
            gate_shut = false;
        }
        gate_moved.notify_all();
    }
    ASSERT_TRUE(reached) << "the encoder wrote no frame within 20 s";
    ASSERT_TRUE(queue_frame(2.0 / 6));
    ASSERT_TRUE(queue_frame(3.0 / 6));

    RecordingSummary summary;
    long dropped = -1;
    bool saved = false;
    std::thread stopper([&] { saved = stop_recording_worker(4.0 / 6, summary, dropped, error); });
    // The stop has been asked for once no slot is given any more; one is
    // still free.
    const auto give_up = std::chrono::steady_clock::now() + LIMIT;
    int width = 0;
    int height = 0;
    bool stopping = false;
    while (!(stopping = claim_frame_slot(width, height) == nullptr) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        std::lock_guard lock(gate_mutex);
        gate_shut = false;
    }
    gate_moved.notify_all();
    stopper.join();
    ASSERT_TRUE(stopping) << "the stop was not taken up within 20 s";

    ASSERT_TRUE(saved) << error;
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(summary.frames, 4) << "frames queued at the stop were not written";
    const WalkedGif gif = walk_gif(read_bytes(folder / name));
    EXPECT_TRUE(gif.whole);
    EXPECT_EQ(gif.delays_cs.size(), 4u);
    EXPECT_EQ(gif.total_cs(), 67) << "the frames do not last until the stop";
}

} // namespace
} // namespace game
