// Checks of the game's GIF recordings, read back by Pillow.
#include "tests/window/recording.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include <raylib.h>

namespace game::testing {

namespace fs = std::filesystem;

// The indicator's circle and words: red shades, drawn near the bottom-left corner.
constexpr int INDICATOR_RIGHT = 200;     // pixels
constexpr int INDICATOR_TOP_OFFSET = 45; // pixels above the bottom edge

static bool is_indicator_red(Rgb c)
{
    return c.r >= 150 && c.g < 80 && c.b < 100;
}

bool shows_indicator(const Screenshot& shot)
{
    // Asks the reverse, whether the band holds no red at all, so one red pixel is enough and ends
    // the scan. In a shot 720 pixels high the band is rows 675 to 719.
    return !all_pixels(shot, {0, shot.height - INDICATOR_TOP_OFFSET, INDICATOR_RIGHT, shot.height},
                       [](Rgb c) { return !is_indicator_red(c); });
}

Screenshot read_image(const fs::path& path)
{
    Image image = LoadImage(path.c_str());
    Screenshot shot;
    if (image.data == nullptr) return shot;
    ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8);
    shot.width = image.width;
    shot.height = image.height;
    const auto* bytes = static_cast<const std::uint8_t*>(image.data);
    for (int i = 0; i < image.width * image.height; i++) {
        shot.pixels.push_back({bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]});
    }
    UnloadImage(image);
    return shot;
}

// A file that cannot be opened reads as an empty string, so callers test for that before they look
// at the last byte.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

DecodedGif decode_gif(const fs::path& gif)
{
    DecodedGif result;
    TempDir frames;
    // The script's error output is merged into the pipe, so that a failed decoding explains itself
    // in `output`.
    const std::string command = "/usr/bin/python3 " VASK_SOURCE_DIR "/tests/window/decode_gif.py '" + gif.string() +
                                "' '" + frames.path + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        result.output += line;
        int index = 0, delay = 0;
        // The script's lines drive the result: one gives the size, each frame line adds a delay.
        // Other lines are only kept in `output`.
        if (std::sscanf(line, "size %d %d", &result.width, &result.height) == 2) continue;
        if (std::sscanf(line, "frame %d %d", &index, &delay) == 2) result.delays_ms.push_back(delay);
    }
    // pclose waits for the script to end, so its PNG files are finished before the loop below
    // reads them.
    result.decoded = pclose(pipe) == 0;
    for (std::size_t i = 0; i < result.delays_ms.size(); i++) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%04zu.png", i);
        // A frame whose file cannot be read is added as an empty Screenshot, so `frames` and
        // `delays_ms` stay the same length.
        result.frames.push_back(read_image(fs::path(frames.path) / name));
    }
    return result;
}

void CaptureWindowTest::record_two_seconds_with_a_step(WindowProcess& game, const fs::path& folder,
                                                       const std::string& name)
{
    const auto started = Clock::now();
    EXPECT_TRUE(press_until_output(game, {"Control_L", "F12"}, "GIF recording started")) << game.output();
    Screenshot on_screen;
    EXPECT_TRUE(game.wait_for_frame(shows_indicator, on_screen, milliseconds(2000)))
        << "no indicator on screen while recording";
    remember(on_screen, "indicator");

    // Both waits count from `started`, so the time spent waiting for the indicator does not
    // lengthen the recording.
    std::this_thread::sleep_until(started + milliseconds(700));
    ASSERT_TRUE(tap_and_step(game, "d", 1, 0, shot).stepped);
    std::this_thread::sleep_until(started + milliseconds(2000));
    // Taken before the keys are pressed, because press_until_output also waits for the game to
    // report the saved file.
    const auto stopped = Clock::now();
    ASSERT_TRUE(press_until_output(game, {"Control_L", "F12"}, "GIF recording saved")) << game.output();
    // The line ends with the file's whole path.
    const auto line = rest_of_line(game.output(), "[" + name + "] GIF recording saved successfully: ");
    ASSERT_TRUE(line) << game.output();
    const std::string end = ", as " + logged_path(folder / name);
    // The line must be longer than `end`: something has to stand between the colon and the path.
    EXPECT_TRUE(line->size() > end.size() && line->ends_with(end)) << *line << "\ndoes not end in\n" << end;
    const double recorded = std::chrono::duration<double>(stopped - started).count();

    const DecodedGif gif = decode_gif(folder / name);
    ASSERT_TRUE(gif.decoded) << gif.output;
    EXPECT_EQ(gif.width, GAME_WIDTH);
    EXPECT_EQ(gif.height, GAME_HEIGHT);

    // One frame in ten at up to 60 frames a second: about 12 in 2 s, and fewer
    // on a loaded machine that makes fewer frames.
    const int most = 1 + static_cast<int>(recorded * 60.0 / 10.0);
    EXPECT_GE(gif.frames.size(), 7u) << gif.output;
    EXPECT_LE(static_cast<int>(gif.frames.size()), most) << gif.output;

    int total_ms = 0;
    for (int delay : gif.delays_ms) total_ms += delay;
    std::printf("%zu frames, delays adding up to %.2f s, over %.2f s recorded\n", gif.frames.size(), total_ms / 1000.0,
                recorded);
    // A recording of 2.0 s may have delays adding up to 1.6 to 2.4 s.
    EXPECT_NEAR(total_ms / 1000.0, recorded, recorded * 0.2) << gif.output;

    ASSERT_FALSE(gif.frames.empty());
    for (std::size_t i = 0; i < gif.frames.size(); i++) {
        // Fatal, unlike the checks after it: an unreadable frame is 0 x 0, and shows_indicator
        // would then look for pixels from row -45 on.
        ASSERT_EQ(gif.frames[i].width, GAME_WIDTH) << "frame " << i;
        EXPECT_FALSE(shows_indicator(gif.frames[i])) << "the indicator is in frame " << i;
        EXPECT_TRUE(shows_player_centred(gif.frames[i])) << "frame " << i;
    }
    remember(gif.frames.front(), "first-frame");
    remember(gif.frames.back(), "last-frame");
    // Shifts of 0 to 2 cells are tried, so a second step would show as 2 instead of going unseen.
    // When no single shift fits, the result is empty and differs from 1 as well.
    EXPECT_EQ(player_shift(tree_map(gif.frames.front()), tree_map(gif.frames.back()), 1, 0, 2), 1);
}

void CaptureWindowTest::end_while_recording(WindowProcess& game, const fs::path& gif, const Ending& ending)
{
    ASSERT_TRUE(press_until_output(game, {"Control_L", "F12"}, "GIF recording started")) << game.output();
    ASSERT_TRUE(game.wait_for_frame(shows_indicator, shot, milliseconds(2000)));
    std::this_thread::sleep_for(milliseconds(500));
    ending.end(game);
    const auto status = game.wait_for_exit();
    // The Escape ending presses the key without letting it go. The release comes before the
    // assertion below, which would otherwise return with the key still down; after other endings
    // there is nothing to let go.
    game.release("Escape");
    ASSERT_TRUE(status.has_value()) << "the game did not exit";
    if (!ending.system_ends_it) {
        EXPECT_EQ(*status, 0) << game.output();
    }
    EXPECT_NE(game.output().find("GIF recording saved successfully"), std::string::npos) << game.output();

    const std::string bytes = read_file(gif);
    ASSERT_FALSE(bytes.empty()) << game.output();
    EXPECT_EQ(bytes.back(), '\x3b') << "the GIF has no trailer";
    const DecodedGif decoded = decode_gif(gif);
    ASSERT_TRUE(decoded.decoded) << decoded.output;
    EXPECT_GE(decoded.frames.size(), 1u);
    for (const Screenshot& frame : decoded.frames) EXPECT_TRUE(shows_player_centred(frame));
}

// Hands the GIF back through a parameter because gtest's fatal assertions need a function
// returning void. They leave only this function, so `gif` stays as it was passed when the file is
// missing or empty.
void expect_whole_recording(const fs::path& path, DecodedGif& gif)
{
    const std::string bytes = read_file(path);
    ASSERT_FALSE(bytes.empty()) << path << " is missing or empty";
    EXPECT_EQ(bytes.back(), '\x3b') << "the GIF has no trailer";
    gif = decode_gif(path);
    ASSERT_TRUE(gif.decoded) << gif.output;
    EXPECT_GE(gif.frames.size(), 3u) << gif.output;
    for (const Screenshot& frame : gif.frames) EXPECT_TRUE(shows_player_centred(frame));
}

void expect_saved_after_display_end(WindowProcess& game, const std::string& display, const std::string& display_line,
                                    const fs::path& gif)
{
    const auto status = game.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << "the game did not end within " << EXIT_TIMEOUT.count() / 1000 << " s of its "
                                    << display << "; output:\n"
                                    << game.output();
    EXPECT_EQ(*status, 1) << game.state() << "; output:\n" << game.output();
    const std::string output = game.output();
    // Exactly one, not at least one: a message repeated while the game shuts down fails the test
    // too.
    EXPECT_EQ(count_of(output, display_line), 1) << output;
    EXPECT_EQ(count_of(output, "INFO: SYSTEM: [" + gif.filename().string() + "] GIF recording saved successfully"), 1)
        << output;
    DecodedGif decoded;
    expect_whole_recording(gif, decoded);
}

int count_of(const std::string& text, const std::string& part)
{
    int count = 0;
    // The search resumes one character after each find, so overlapping finds count: "aa" is in
    // "aaa" twice.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
    return count;
}

} // namespace game::testing
