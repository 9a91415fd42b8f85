// The capture keys on the real game: F12 screenshots with the next free number,
// Left Control + F12 GIF recordings read back by an independent decoder, a
// recording saved on Escape, on each signal that ends the game, alone or in
// pairs, while minimized, and when the X server goes away, the close signals kept from the
// encoder's thread, a recording without its thread, writes that fail on the
// way, a folder removed while recording, a long recording's memory, a
// working folder the game cannot write to, and the window and its screenshots
// on an X11 desktop whose scale (Xft.dpi) is 2 or 1.5.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/layouts/layouts.h"
#include "tests/window/recording.h"

namespace game::testing {
namespace {

namespace fs = std::filesystem;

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
    ASSERT_TRUE(press_until_output(*game, {"F12"}, "Screenshot saved")) << game->output();

    const std::string output = game->output();
    // The size, and the whole path for a player whose game was started from a menu.
    EXPECT_EQ(rest_of_line(output, "INFO: SYSTEM: [screenshot002.png] Screenshot saved successfully, "),
              "1280x720, as " + logged_path(folder.file("screenshot002.png")))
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

// Presses and lets go of F12 `presses` times, as fast as X keeps the events
// apart: a millisecond or more between them, so that each has an X time of
// its own (GLFW drops a key's press that has the time of the one before, as
// its input method's copy of it). Many presses fall into each frame's events.
void press_f12_fast(const WindowProcess& game, int presses)
{
    constexpr milliseconds APART{2};
    for (int i = 0; i < presses; i++) {
        game.press("F12");
        std::this_thread::sleep_for(APART);
        game.release("F12");
        std::this_thread::sleep_for(APART);
    }
}

// The screenshot files that `output` says were saved, in the order it says so.
std::vector<std::string> saved_screenshots(const std::string& output)
{
    std::vector<std::string> names;
    const std::string saved = "] Screenshot saved successfully";
    for (std::size_t at = output.find(saved); at != std::string::npos; at = output.find(saved, at + 1)) {
        const std::size_t open = output.rfind('[', at);
        names.push_back(output.substr(open + 1, at - open - 1));
    }
    return names;
}

// `count` names from screenshotNNN.png on, numbered in turn.
std::vector<std::string> screenshots_from(int first, int count)
{
    std::vector<std::string> names;
    for (int i = first; i < first + count; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "screenshot%03d.png", i);
        names.push_back(name);
    }
    return names;
}

// Every one of `names` in `folder` is a PNG of the game's frame.
void expect_frames(const PlayFolder& folder, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Screenshot frame = read_image(folder.file(name));
        EXPECT_EQ(frame.width, GAME_WIDTH);
        EXPECT_EQ(frame.height, GAME_HEIGHT);
        EXPECT_TRUE(frame.width > 0 && shows_player_centred(frame));
    }
}

TEST_F(CaptureTest, FiftyFastF12PressesGiveFiftyScreenshotsNumberedInTurn)
{
    constexpr int PRESSES = 50;
    // Each file is encoded and written in far less, even under the sanitizers.
    constexpr milliseconds EACH{2000};
    PlayFolder folder;
    std::ofstream(folder.file("screenshot000.png")) << "first";
    auto game = start_game(folder.dir.path);
    ASSERT_TRUE(game);
    press_f12_fast(*game, PRESSES);
    const bool all = wait_until([&] { return saved_screenshots(game->output()).size() >= PRESSES; }, PRESSES * EACH);
    EXPECT_TRUE(all) << "the game saved " << saved_screenshots(game->output()).size() << " of " << PRESSES
                     << " screenshots: " << game->output();
    quit(*game);

    const std::string output = game->output();
    EXPECT_EQ(saved_screenshots(output), screenshots_from(1, PRESSES)) << output;
    EXPECT_EQ(count_of(output, "Screenshot could not"), 0) << output;
    EXPECT_EQ(count_of(output, "screenshots could not"), 0) << output;
    expect_frames(folder, screenshots_from(1, PRESSES));
    EXPECT_FALSE(fs::exists(folder.file(screenshots_from(PRESSES + 1, 1)[0])));
    EXPECT_EQ(read_file(folder.file("screenshot000.png")), "first");
}

// The log piped into a reader that has gone (vask-game | tee log.txt, tee
// ended): every line of it is lost, and every capture is still saved whole.
// The files themselves tell that each press was taken.
TEST_F(CaptureTest, APipeWithoutAReaderLosesTheLogButNoCapture)
{
    constexpr int PRESSES = 5;
    PlayFolder folder;
    Launch launch = {VASK_GAME_BINARY, {}, folder.dir.path, true};
    launch.output = Output::READER_GONE;
    auto game = start_launch_until(launch, shows_first_frame);
    ASSERT_TRUE(game);
    const auto made = [&folder](const std::string& name) {
        return [&folder, name] { return fs::exists(folder.file(name)); };
    };
    ASSERT_TRUE(press_until(*game, {"Control_L", "F12"}, made("screenrec000.gif")))
        << "no recording started; the game " << game->state();
    for (const std::string& name : screenshots_from(0, PRESSES)) {
        ASSERT_TRUE(press_until(*game, {"F12"}, made(name))) << name << " was not made; the game " << game->state();
    }
    const auto status = quit_with_escape(*game);
    ASSERT_TRUE(status.has_value()) << "the game did not end on Escape";
    EXPECT_EQ(*status, 0) << game->state();
    expect_frames(folder, screenshots_from(0, PRESSES));
    DecodedGif gif;
    expect_whole_recording(folder.file("screenrec000.gif"), gif);
}

TEST_F(CaptureTest, AFastLeftControlF12StartsAndStopsARecordingNeverAScreenshot)
{
    // Down and up again within a few milliseconds: often within one frame's
    // events, where Left Control is up again by the time the frame reads it.
    const auto control_f12_fast = [](const WindowProcess& game) {
        constexpr milliseconds APART{2};
        for (const auto& [key, down] : {std::pair{"Control_L", true}, std::pair{"F12", true}, std::pair{"F12", false},
                                        std::pair{"Control_L", false}}) {
            down ? game.press(key) : game.release(key);
            std::this_thread::sleep_for(APART);
        }
    };
    PlayFolder folder;
    auto game = start_game(folder.dir.path);
    ASSERT_TRUE(game);
    control_f12_fast(*game);
    ASSERT_TRUE(wait_for_output(*game, "GIF recording started", FRAME_TIMEOUT)) << game->output();
    std::this_thread::sleep_for(milliseconds(300));
    control_f12_fast(*game);
    ASSERT_TRUE(wait_for_output(*game, "GIF recording saved successfully", FRAME_TIMEOUT)) << game->output();
    quit(*game);
    EXPECT_EQ(count_of(game->output(), "Screenshot"), 0) << game->output();
    EXPECT_EQ(count_of(game->output(), "GIF recording"), 2) << game->output();
    EXPECT_FALSE(fs::exists(folder.file("screenshot000.png")));
}

TEST_F(CaptureTest, ScreenshotsNotYetWrittenAreWrittenBeforeTheGameEnds)
{
    struct Case {
        const char* what;
        void (*end)(WindowProcess& game);
        int status;
    };
    const Case cases[] = {
        {"Escape", [](WindowProcess& game) { game.press("Escape"); }, 0},
        {"the close button", [](WindowProcess& game) { game.request_close(); }, 0},
        {"SIGTERM", [](WindowProcess& game) { kill(game.pid(), SIGTERM); }, -SIGTERM},
    };
    // More than the thread writes in the moment the game takes to end.
    constexpr int PRESSES = 12;
    constexpr milliseconds EACH{2000}; // as above
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayFolder folder;
        auto game = start_verbose_game(folder.dir.path);
        ASSERT_TRUE(game);
        press_f12_fast(*game, PRESSES);
        c.end(*game);
        const auto status = game->wait_for_exit(PRESSES * EACH);
        game->release("Escape");
        ASSERT_TRUE(status.has_value()) << "the game did not end";
        EXPECT_EQ(*status, c.status) << game->state();
        const std::string output = game->output();
        EXPECT_EQ(saved_screenshots(output), screenshots_from(0, PRESSES)) << output;
        expect_frames(folder, screenshots_from(0, PRESSES));
        EXPECT_TRUE(sheet_loaded_and_unloaded(output));
    }
}

TEST_F(CaptureTest, ARecordingOfTwoSecondsWithAStep)
{
    PlayFolder folder;
    auto game = start_game_with_free_run(1, 0, 2, folder.dir.path);
    ASSERT_TRUE(game);
    record_two_seconds_with_a_step(*game, folder.dir.path, "screenrec000.gif");
    quit(*game);
}

TEST_F(CaptureTest, EscapeOrTheCloseButtonWhileRecordingSavesTheRecording)
{
    for (const Ending& ending : {ESCAPE, CLOSE_BUTTON}) {
        SCOPED_TRACE(ending.name);
        PlayFolder folder;
        auto game = start_game(folder.dir.path);
        ASSERT_TRUE(game);
        end_while_recording(*game, folder.file("screenrec000.gif"), ending);
    }
}

// The game started in `folder` by a shell whose files may grow to `blocks` of
// 512 bytes (ulimit -f), with SIGXFSZ at its default action, which ends a
// process that writes past the limit: the game ignores it, so that the write
// fails with EFBIG, as on a full disk, even as root.
Launch with_file_size_limit(const std::string& folder, int blocks)
{
    const std::string limit_and_start =
        "ulimit -f " + std::to_string(blocks) + " && exec /usr/bin/env --default-signal=XFSZ \"$0\"";
    return {"/bin/sh", {"-c", limit_and_start, VASK_GAME_BINARY}, folder, true};
}

TEST_F(CaptureTest, AFailedWriteIsWarnedAboutAndLeavesItsNumberToTheNextCapture)
{
    PlayFolder folder;
    // Files of this game may grow to 8 KiB: room for its log (a file too), not
    // for a screenshot.
    constexpr int LIMIT_BLOCKS = 16;                     // of 512 bytes, as the shell's ulimit -f counts
    constexpr std::uintmax_t LIMIT = LIMIT_BLOCKS * 512; // bytes
    auto game = start_launch_until(with_file_size_limit(folder.dir.path, LIMIT_BLOCKS), shows_first_frame);
    ASSERT_TRUE(game);
    ASSERT_TRUE(press_until_output(*game, {"F12"}, "Screenshot could not be saved")) << game->output();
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
    ASSERT_TRUE(press_until_output(*game, {"F12"}, "Screenshot saved")) << game->output();
    EXPECT_NE(game->output().find("INFO: SYSTEM: [screenshot000.png] Screenshot saved successfully"), std::string::npos)
        << game->output();
    EXPECT_EQ(read_image(folder.file("screenshot000.png")).width, GAME_WIDTH);
    EXPECT_GT(fs::file_size(folder.file("screenshot000.png")), LIMIT) << "a screenshot this small fits under the limit";
    quit(*game);
}

// Starts a recording and waits until the game says it runs; the time then.
Clock::time_point start_recording_in(WindowProcess& game)
{
    EXPECT_TRUE(press_until_output(game, {"Control_L", "F12"}, "GIF recording started")) << game.output();
    return Clock::now();
}

double seconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

double total_seconds(const DecodedGif& gif)
{
    int total_ms = 0;
    for (int delay : gif.delays_ms) total_ms += delay;
    return total_ms / 1000.0;
}

TEST_F(CaptureTest, SignalsWhileRecordingSaveTheRecordingAndEndTheGameByTheFirst)
{
    struct Case {
        const char* what;
        std::vector<int> signals; // sent in this order, 1 ms apart
    };
    const Case cases[] = {
        {"SIGINT, as Ctrl+C in the terminal", {SIGINT}},
        {"SIGTERM, as kill or a shutdown", {SIGTERM}},
        {"SIGHUP, as the terminal closing", {SIGHUP}},
        {"SIGHUP twice, as a closing terminal sends it: its shell's, then the kernel's", {SIGHUP, SIGHUP}},
        {"SIGTERM then SIGHUP, as a service manager's stop", {SIGTERM, SIGHUP}},
    };
    constexpr milliseconds RECORDED{1500};
    constexpr milliseconds APART{1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayFolder folder;
        auto game = start_verbose_game(folder.dir.path);
        ASSERT_TRUE(game);
        const auto started = start_recording_in(*game);
        std::this_thread::sleep_until(started + RECORDED);
        const auto signalled = Clock::now();
        for (std::size_t i = 0; i < c.signals.size(); i++) {
            if (i > 0) std::this_thread::sleep_for(APART);
            ASSERT_EQ(kill(game->pid(), c.signals[i]), 0);
        }
        const auto status = game->wait_for_exit();
        ASSERT_TRUE(status.has_value()) << "the game did not end on the signals";
        const std::string output = game->output();
        // The first signal caught is raised again once the game has saved: it
        // ends by it. That is the first sent, unless the game had not run
        // between the two kills: Linux then delivers the pending ones lowest
        // number first (SIGHUP before SIGTERM), and nothing in the process can
        // tell which was sent first.
        const int first_sent = c.signals.front();
        const int lowest_sent = *std::min_element(c.signals.begin(), c.signals.end());
        EXPECT_TRUE(*status == -first_sent || *status == -lowest_sent)
            << "ended with " << *status << ", not by signal " << first_sent
            << (lowest_sent != first_sent ? " or " + std::to_string(lowest_sent) : std::string()) << ": "
            << game->state();
        EXPECT_EQ(count_of(output, "INFO: SYSTEM: [screenrec000.gif] GIF recording saved successfully"), 1) << output;
        EXPECT_TRUE(sheet_loaded_and_unloaded(output));
        DecodedGif gif;
        expect_whole_recording(folder.file("screenrec000.gif"), gif);
        // From the start's log line to the signal: the recording covers at
        // least that, and not much more.
        const double recorded = seconds_between(started, signalled);
        EXPECT_GE(total_seconds(gif), recorded - 0.1) << gif.output;
        EXPECT_LE(total_seconds(gif), recorded + 1.0) << gif.output;
    }
}

// The threads of process `pid`, by their ids.
std::vector<std::string> threads_of(pid_t pid)
{
    std::vector<std::string> threads;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        threads.push_back(task.path().filename().string());
    }
    std::sort(threads.begin(), threads.end());
    return threads;
}

// The signals thread `thread` of process `pid` blocks, a mask of bit
// signal - 1, as /proc shows it; 0 when it cannot be read.
unsigned long long blocked_signals(pid_t pid, const std::string& thread)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + thread + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
    }
    return 0;
}

TEST_F(CaptureTest, TheEncodersThreadLeavesTheCloseSignalsToTheFrameLoop)
{
    PlayFolder folder;
    auto game = start_game(folder.dir.path);
    ASSERT_TRUE(game);
    const std::vector<std::string> before = threads_of(game->pid());
    start_recording_in(*game);
    const std::vector<std::string> during = threads_of(game->pid());
    std::vector<std::string> encoder;
    std::set_difference(during.begin(), during.end(), before.begin(), before.end(), std::back_inserter(encoder));
    ASSERT_EQ(encoder.size(), 1u) << "not one thread more while recording";
    const unsigned long long blocked = blocked_signals(game->pid(), encoder.front());
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_NE(blocked & (1ull << (signal - 1)), 0u) << strsignal(signal) << " reaches the encoder's thread";
    }
    ASSERT_TRUE(press_until_output(*game, {"Control_L", "F12"}, "GIF recording saved successfully")) << game->output();
    quit(*game);
}

TEST_F(CaptureTest, ASignalIgnoredAtTheStartStaysIgnored)
{
    // As nohup starts a program, or a script its background jobs.
    for (const char* name : {"HUP", "INT"}) {
        SCOPED_TRACE(std::string("SIG") + name + " ignored");
        PlayFolder folder;
        const Launch ignoring = {
            "/usr/bin/env", {std::string("--ignore-signal=") + name, VASK_GAME_BINARY}, folder.dir.path, true};
        auto game = start_launch_until(ignoring, shows_first_frame);
        ASSERT_TRUE(game);
        ASSERT_EQ(kill(game->pid(), std::string(name) == "HUP" ? SIGHUP : SIGINT), 0);
        // The game draws on: a screenshot after the signal is taken.
        EXPECT_TRUE(press_until_output(*game, {"F12"}, "Screenshot saved")) << game->output();
        EXPECT_TRUE(game->running()) << game->state();
        quit(*game);
    }
}

// An X server of the test's own, for a game whose server goes away: the one
// the other tests share stays. Xvfb, as the test command starts its own, with
// no cookie: it takes connections from this machine alone. It keeps its root
// window's properties when its last client goes (-noreset), as a desktop's
// server does: a resource database set before the game connects stays.
struct OwnXServer {
    // `screen`: the screen's width x height x depth, as Xvfb takes it.
    explicit OwnXServer(const char* screen = "1920x1080x24")
    {
        int number[2];
        if (pipe(number) != 0) return;
        pid = fork();
        if (pid == 0) {
            // Child: only async-signal-safe calls from here on.
            dup2(number[1], 3);
            const int null_fd = open("/dev/null", O_RDWR);
            if (null_fd >= 0) {
                dup2(null_fd, STDIN_FILENO);
                dup2(null_fd, STDOUT_FILENO);
                dup2(null_fd, STDERR_FILENO);
            }
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", screen, nullptr);
            _exit(127);
        }
        close(number[1]);
        // The server writes its display's number once it takes connections.
        pollfd ready = {number[0], POLLIN, 0};
        char text[16] = {};
        if (pid > 0 && poll(&ready, 1, static_cast<int>(START_TIMEOUT.count())) == 1 &&
            read(number[0], text, sizeof text - 1) > 0) {
            display = ":" + std::to_string(std::atoi(text));
        }
        close(number[0]);
    }
    ~OwnXServer() { end(); }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    // Kills the server, as a crash or a logout ends it.
    void end()
    {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    pid_t pid = -1;
    std::string display; // such as ":5"; empty when the server did not start
};

// DISPLAY set to `display` while this lives, for this process and the games
// it starts.
struct DisplayOf {
    explicit DisplayOf(const std::string& display)
    {
        const char* old = std::getenv("DISPLAY");
        if (old != nullptr) before = old;
        setenv("DISPLAY", display.c_str(), 1);
    }
    ~DisplayOf()
    {
        if (before) {
            setenv("DISPLAY", before->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }
    DisplayOf(const DisplayOf&) = delete;
    DisplayOf& operator=(const DisplayOf&) = delete;
    std::optional<std::string> before;
};

TEST_F(CaptureTest, TheXServerGoingAwayWhileRecordingSavesTheRecordingAndEndsTheGameWithStatusOne)
{
    OwnXServer server;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start within " << START_TIMEOUT.count() / 1000 << " s";
    PlayFolder folder;
    std::unique_ptr<WindowProcess> game;
    {
        DisplayOf own(server.display);
        game = start_game(folder.dir.path);
    }
    ASSERT_TRUE(game);
    start_recording_in(*game);
    std::this_thread::sleep_for(milliseconds(1000));
    game->close_display();
    server.end();

    expect_saved_after_display_end(*game, "X server", "Vask game: the X display went away",
                                   folder.file("screenrec000.gif"));
    // Xlib's own words for it, for a broken connection or another fault.
    const std::string output = game->output();
    EXPECT_EQ(count_of(output, "X connection to") + count_of(output, "XIO:"), 0) << "Xlib's lines as well: " << output;
}

// The rows of the top-left corner that hold the counter and the status line:
// raylib's font is enlarged from its own size, and a glyph's edge may fall a
// pixel off scale 1's doubled there.
constexpr int TEXT_ROWS = 2 * 50;

// `shot` at 1 / `factor` of its size, a pixel for each square of `factor`
// pixels, or nothing when a square below the text's rows holds more than one
// colour (the view enlarged with smoothing, or drawn at another scale).
std::optional<Screenshot> undoubled(const Screenshot& shot, int factor)
{
    Screenshot small;
    small.width = shot.width / factor;
    small.height = shot.height / factor;
    for (int y = 0; y < small.height; y++) {
        for (int x = 0; x < small.width; x++) {
            const Rgb c = shot.at(x * factor, y * factor);
            for (int dy = 0; dy < factor; dy++) {
                for (int dx = 0; dx < factor; dx++) {
                    if (y * factor >= TEXT_ROWS && !(shot.at(x * factor + dx, y * factor + dy) == c)) {
                        return std::nullopt;
                    }
                }
            }
            small.pixels.push_back(c);
        }
    }
    return small;
}

// Whether `shot` is a frame of `width` x `height` layout pixels, each drawn as
// a square of `factor` x `factor` window pixels: the whole view, the counter
// top-left and the player in the middle.
bool shows_view_scaled(const Screenshot& shot, int width, int height, int factor)
{
    if (shot.width != width * factor || shot.height != height * factor) return false;
    const auto small = undoubled(shot, factor);
    return small && shows_view_of_size(*small, width, height);
}

// A desktop's Xft.dpi and the whole factor the game's window takes from it.
struct DesktopScale {
    const char* name;
    const char* dpi;
    const char* screen; // Xvfb's screen: width x height x depth
    int factor;
};

void PrintTo(const DesktopScale& scale, std::ostream* out)
{
    *out << scale.name;
}

class DesktopScaleTest : public CaptureTest, public ::testing::WithParamInterface<DesktopScale> {};

// On an X11 desktop at 200 % the window is twice the layout's size and shows
// scale 1's view with each pixel doubled; at 150 % the factor is rounded up
// to the same 2, unless the screen has no room for that. F11 and back keep
// it, and a screenshot holds the window's pixels.
TEST_P(DesktopScaleTest, TheWindowIsTheLayoutsSizeTimesTheWholeScaleWithEachPixelASquare)
{
    const DesktopScale scale = GetParam();
    OwnXServer server(scale.screen);
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start within " << START_TIMEOUT.count() / 1000 << " s";
    ASSERT_TRUE(set_resource_database(server.display, std::string("Xft.dpi:\t") + scale.dpi + "\n"))
        << "no connection to the test's own X server " << server.display;
    PlayFolder folder;
    DisplayOf own(server.display);
    // The first frame at whatever size, which the frames after it must have.
    auto game = start_launch_until(seeded(Launch{VASK_GAME_BINARY, {}, folder.dir.path, true}, OPEN_LAYOUT_SEED),
                                   shows_fps_counter);
    ASSERT_TRUE(game);
    const int wide = GAME_WIDTH * scale.factor;
    const int high = GAME_HEIGHT * scale.factor;
    const auto windowed = [&](const Screenshot& s) {
        return shows_view_scaled(s, GAME_WIDTH, GAME_HEIGHT, scale.factor);
    };
    ASSERT_TRUE(game->wait_for_frame(windowed, shot))
        << "no frame of " << wide << " x " << high << " with scale 1's view in squares of " << scale.factor
        << "; the window is " << game->window_width() << " x " << game->window_height() << "; the game's output:\n"
        << game->output();
    // The layout is scale 1's: the grid's cells where the seed puts them, and
    // the status line raylib's text at scale 1. The first frame at the new
    // size may be read while the X server still holds part of the one before
    // it, so a later frame may be the first to show the whole layout.
    const auto rows = read_layout_rows(std::string(VASK_SOURCE_DIR) + "/" + OPEN_LAYOUT_FILE);
    const auto laid_out = [&](const Screenshot& s) {
        const auto small = undoubled(s, scale.factor);
        return windowed(s) && small && shows_layout(tree_map(*small), rows, 300);
    };
    // What the last frame read shows of the layout, for a failure's message.
    const auto layout_seen = [&]() -> std::string {
        const auto small = undoubled(shot, scale.factor);
        if (!small) return "the last frame is not in whole squares";
        return shows_layout(tree_map(*small), rows, 300).failure_message();
    };
    EXPECT_TRUE(game->wait_for_frame(laid_out, shot))
        << "no frame showed the seed's layout in squares of " << scale.factor << ": " << layout_seen();
    const auto small = undoubled(shot, scale.factor);
    ASSERT_TRUE(small);
    EXPECT_TRUE(status_text_matches(*small, reference_text(status_line_at_start(*small))));

    ASSERT_TRUE(press_until_output(*game, {"F12"}, "Screenshot saved")) << game->output();
    EXPECT_EQ(rest_of_line(game->output(), "INFO: SYSTEM: [screenshot000.png] Screenshot saved successfully, "),
              std::to_string(wide) + "x" + std::to_string(high) + ", as " +
                  logged_path(folder.file("screenshot000.png")))
        << game->output();
    const Screenshot saved = read_image(folder.file("screenshot000.png"));
    EXPECT_TRUE(shows_view_scaled(saved, GAME_WIDTH, GAME_HEIGHT, scale.factor));

    const auto [screen_width, screen_height] = game->screen_size();
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE("F11 press " + std::to_string(2 * round + 1));
        press_together(*game, {"F11"});
        EXPECT_TRUE(game->wait_for_frame(
            [&](const Screenshot& s) {
                return shows_view_scaled(s, screen_width / scale.factor, screen_height / scale.factor, scale.factor);
            },
            shot))
            << "no full-screen frame of " << screen_width << " x " << screen_height << " in squares of " << scale.factor
            << "; the window is " << game->window_width() << " x " << game->window_height();
        press_together(*game, {"F11"});
        EXPECT_TRUE(game->wait_for_frame(windowed, shot))
            << "the window did not come back to " << wide << " x " << high << " in squares of " << scale.factor
            << "; it is " << game->window_width() << " x " << game->window_height();
    }
    quit(*game);
}

// A screen with room for the 2560 x 1440 window, and one without.
const DesktopScale DESKTOP_SCALES[] = {
    {"TwoHundredPercent", "192", "3840x2160x24", 2},
    {"OneHundredFiftyPercentRoundsUp", "144", "3840x2160x24", 2},
    {"OneHundredPercent", "96", "3840x2160x24", 1},
    {"OneHundredFiftyPercentOnAScreenTooSmallForTwice", "144", "1920x1080x24", 1},
};

INSTANTIATE_TEST_SUITE_P(XftDpi, DesktopScaleTest, ::testing::ValuesIn(DESKTOP_SCALES),
                         [](const ::testing::TestParamInfo<DesktopScale>& info) {
                             return std::string(info.param.name);
                         });

// A window manager on an X server of the test's own, as a desktop has one:
// openbox, which minimizes a window when a client asks, as a taskbar does.
// It manages the display that DISPLAY names as it is made.
struct WindowManager {
    explicit WindowManager(const std::string& display)
    {
        pid = fork();
        if (pid == 0) {
            const int null_fd = open("/dev/null", O_RDWR);
            if (null_fd >= 0) {
                dup2(null_fd, STDIN_FILENO);
                dup2(null_fd, STDOUT_FILENO);
                dup2(null_fd, STDERR_FILENO);
            }
            execlp("openbox", "openbox", "--sm-disable", nullptr);
            _exit(127);
        }
        managing = pid > 0 && wait_for_window_manager(display, START_TIMEOUT);
    }
    ~WindowManager()
    {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    pid_t pid = -1;
    bool managing = false;
};

// The CPU time that process `pid` has used so far, user and system (seconds);
// a negative number when /proc does not say.
double cpu_seconds_so_far(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command's name, which is in parentheses and may hold spaces.
    const std::size_t after_name = line.rfind(')');
    if (after_name == std::string::npos) return -1.0;
    std::istringstream fields(line.substr(after_name + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    // Fields 3 to 13 come first (state to cmajflt); then utime and stime.
    for (int i = 3; i <= 13; i++) fields >> field;
    if (!(fields >> user >> system)) return -1.0;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Minimized, raylib waits for the next window event and draws nothing; a
// close signal must still end that wait, save the recording and end the
// game by the signal, as a session's logout or a service manager's stop sends
// it to a game that the player has minimized. The wait itself costs nothing.
TEST_F(CaptureTest, AMinimizedGameEndsOnACloseSignalWithItsRecordingSavedAndCostsNothingMeanwhile)
{
    constexpr std::chrono::seconds MINIMIZED_FOR{5};
    constexpr double MOST_CPU_SHARE = 0.02; // of one core, while minimized
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        OwnXServer server;
        ASSERT_FALSE(server.display.empty()) << "Xvfb did not start within " << START_TIMEOUT.count() / 1000 << " s";
        DisplayOf own(server.display);
        WindowManager manager(server.display);
        ASSERT_TRUE(manager.managing) << "openbox did not take the screen within " << START_TIMEOUT.count() / 1000
                                      << " s";
        PlayFolder folder;
        auto game = start_game(folder.dir.path);
        ASSERT_TRUE(game);
        start_recording_in(*game);
        // A second of frames, then the window goes.
        std::this_thread::sleep_for(milliseconds(1000));
        game->minimize();
        ASSERT_TRUE(wait_until([&] { return game->minimized(); }, FRAME_TIMEOUT))
            << "the window manager did not minimize the window within " << FRAME_TIMEOUT.count() << " ms";

        const double cpu_before = cpu_seconds_so_far(game->pid());
        std::this_thread::sleep_for(MINIMIZED_FOR);
        const double cpu_used = cpu_seconds_so_far(game->pid()) - cpu_before;
        ASSERT_GE(cpu_before, 0.0) << "/proc does not give the game's CPU time";
        EXPECT_LT(cpu_used, MOST_CPU_SHARE * MINIMIZED_FOR.count())
            << "the minimized game used " << cpu_used << " s of CPU in " << MINIMIZED_FOR.count() << " s";
        ASSERT_TRUE(game->running()) << game->state();

        ASSERT_EQ(kill(game->pid(), signal), 0);
        const auto status = game->wait_for_exit();
        ASSERT_TRUE(status.has_value()) << "the minimized game did not end within " << EXIT_TIMEOUT.count() / 1000
                                        << " s of " << strsignal(signal);
        EXPECT_EQ(*status, -signal) << game->state();
        const std::string output = game->output();
        EXPECT_EQ(count_of(output, "INFO: SYSTEM: [screenrec000.gif] GIF recording saved successfully"), 1) << output;
        DecodedGif gif;
        expect_whole_recording(folder.file("screenrec000.gif"), gif);
        game->close_display();
    }
}

// The game in `folder` with a library of the test's own preloaded.
Launch preloaded_game(const PlayFolder& folder, const char* library)
{
    return preloaded(Launch{VASK_GAME_BINARY, {}, folder.dir.path, true, {}}, library);
}

// A second Ctrl+C while the game saves ends it at once, by SIGINT: the save
// is held at the file's close (tests/window/held_close.c) until the test has
// seen it held, so the second signal comes during the save on any machine.
TEST_F(CaptureTest, ASecondCtrlCWhileTheGameSavesEndsItAtOnce)
{
    PlayFolder folder;
    auto game = start_launch_until(preloaded_game(folder, VASK_HELD_CLOSE_LIBRARY), shows_first_frame);
    ASSERT_TRUE(game);
    start_recording_in(*game);
    ASSERT_EQ(kill(game->pid(), SIGINT), 0);
    ASSERT_TRUE(wait_for_output(*game, "held_close: the recording's file is held open", EXIT_TIMEOUT))
        << "the game did not start saving on SIGINT: " << game->output();
    ASSERT_EQ(kill(game->pid(), SIGINT), 0);
    const auto status = game->wait_for_exit();
    ASSERT_TRUE(status.has_value()) << "the game did not end on the second SIGINT while saving";
    EXPECT_EQ(*status, -SIGINT) << game->state();
    EXPECT_EQ(count_of(game->output(), "GIF recording saved"), 0) << "the save went on: " << game->output();
}

TEST_F(CaptureTest, ARecordingWhoseThreadCannotBeMadeDoesNotStartAndTheGameGoesOn)
{
    PlayFolder folder;
    auto game = start_launch_until(preloaded_game(folder, VASK_NO_THREAD_LIBRARY), shows_first_frame);
    ASSERT_TRUE(game);
    ASSERT_TRUE(press_until_output(*game, {"Control_L", "F12"}, "GIF recording could not be started"))
        << game->output();
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_TRUE(game->running()) << game->state();
    const std::string output = game->output();
    EXPECT_EQ(count_of(output, "WARNING: SYSTEM: [screenrec000.gif] GIF recording could not be started: the "
                               "encoder's thread could not be made: Resource temporarily unavailable"),
              1)
        << output;
    EXPECT_FALSE(game->wait_for_frame(shows_indicator, shot, milliseconds(500))) << "a recording runs with no thread";
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder.file("screenrec000.gif")))) << "a file is left of it";
    quit(*game);
}

// A thread that cannot be made leaves the close signals as they were on the
// frame loop's thread: SIGTERM still ends the game by SIGTERM.
TEST_F(CaptureTest, AfterACaptureWhoseThreadCannotBeMadeSigtermStillEndsTheGameBySigterm)
{
    PlayFolder folder;
    // raylib's information lines show the sheet loaded and unloaded.
    auto game = start_launch_until(verbose(preloaded_game(folder, VASK_NO_THREAD_LIBRARY)), shows_first_frame);
    ASSERT_TRUE(game);
    ASSERT_TRUE(press_until_output(*game, {"Control_L", "F12"}, "GIF recording could not be started"))
        << game->output();
    ASSERT_TRUE(press_until_output(*game, {"F12"}, "Screenshot could not be taken")) << game->output();
    ASSERT_EQ(kill(game->pid(), SIGTERM), 0);
    const auto status = game->wait_for_exit();
    ASSERT_TRUE(status.has_value()) << "the game did not end within " << EXIT_TIMEOUT.count() / 1000
                                    << " s of SIGTERM: " << game->output();
    EXPECT_EQ(*status, -SIGTERM) << game->state();
    EXPECT_TRUE(sheet_loaded_and_unloaded(game->output())) << game->output();
}

// The game killed while recording, with no say: the file is a whole GIF of
// the frames written until then, ending in its trailer.
TEST_F(CaptureTest, AGameKilledWhileRecordingLeavesAWholeGif)
{
    struct Case {
        const char* what;
        int signal;
        bool display_hangs; // its X server stopped first, so that the game hangs in its frame
    };
    const Case cases[] = {
        {"SIGKILL", SIGKILL, false},
        {"SIGQUIT", SIGQUIT, false},
        {"SIGABRT, as an abort", SIGABRT, false},
        {"its X server stopped, then SIGTERM, then SIGKILL", SIGKILL, true},
    };
    constexpr milliseconds RECORDED{1500};
    // Time for a SIGTERM to end a game that could still act on it.
    constexpr milliseconds TERM_LIMIT{3000};
    // A recording that does not grow for STILL has stopped: a recorded frame
    // is taken every sixth of a second.
    constexpr milliseconds STILL{2000};
    constexpr milliseconds HANG_LIMIT{60000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnXServer server;
        ASSERT_FALSE(server.display.empty()) << "Xvfb did not start within " << START_TIMEOUT.count() / 1000 << " s";
        PlayFolder folder;
        std::unique_ptr<WindowProcess> game;
        {
            DisplayOf own(server.display);
            // No core file of the signals that dump one.
            game = start_launch_until(
                {"/bin/sh", {"-c", "ulimit -c 0 && exec \"$0\"", VASK_GAME_BINARY}, folder.dir.path, true},
                shows_first_frame);
        }
        ASSERT_TRUE(game);
        const auto started = start_recording_in(*game);
        std::this_thread::sleep_until(started + RECORDED);
        if (c.display_hangs) {
            ASSERT_EQ(kill(server.pid, SIGSTOP), 0);
            // The game draws on until its requests fill the stopped server's
            // socket, then hangs in its frame, and its recording stops
            // growing. Should it not within HANG_LIMIT, the case still holds:
            // only not for a hung game.
            std::error_code ignored;
            std::uintmax_t size = fs::file_size(folder.file("screenrec000.gif"), ignored);
            bool hung = false;
            for (const auto give_up = Clock::now() + HANG_LIMIT; !hung && Clock::now() < give_up;) {
                std::this_thread::sleep_for(STILL);
                const std::uintmax_t now = fs::file_size(folder.file("screenrec000.gif"), ignored);
                hung = now == size;
                size = now;
            }
            std::printf("the game %s hung on its stopped X server\n", hung ? "has" : "has not");
            ASSERT_EQ(kill(game->pid(), SIGTERM), 0);
            // A game that still ends on it saves whole; one that hangs is killed.
            game->wait_for_exit(TERM_LIMIT);
        }
        kill(game->pid(), c.signal);
        const auto status = game->wait_for_exit();
        // The test's own connection to the server is closed while the server answers.
        if (c.display_hangs) kill(server.pid, SIGCONT);
        ASSERT_TRUE(status.has_value()) << "the game did not end within " << EXIT_TIMEOUT.count() / 1000 << " s of "
                                        << c.what;
        game->close_display();
        server.end();
        DecodedGif gif;
        expect_whole_recording(folder.file("screenrec000.gif"), gif);
    }
}

TEST_F(CaptureTest, ARecordingWhoseFileCannotGrowStopsWithOneWarningKeepingItsWholeFrames)
{
    PlayFolder folder;
    // Files of this game may grow to 256 KiB: room for a header and some
    // frames.
    constexpr int LIMIT_BLOCKS = 512;                    // of 512 bytes, as the shell's ulimit -f counts
    constexpr std::uintmax_t LIMIT = LIMIT_BLOCKS * 512; // bytes
    auto game = start_launch_until(with_file_size_limit(folder.dir.path, LIMIT_BLOCKS), shows_first_frame);
    ASSERT_TRUE(game);
    start_recording_in(*game);
    // The world moves, so that the frames differ and the file grows.
    game->press("d");
    const bool stopped = wait_for_output(*game, "GIF recording stopped", milliseconds(30000));
    game->release("d");
    ASSERT_TRUE(stopped) << game->output();
    EXPECT_TRUE(game->wait_for_frame([](const Screenshot& s) { return !shows_indicator(s); }, shot))
        << "the indicator still shows";
    EXPECT_TRUE(game->running());

    const std::string output = game->output();
    EXPECT_EQ(count_of(output, "GIF recording"), 2) << "more than the start and the stop: " << output;
    const std::string warning =
        "WARNING: SYSTEM: [screenrec000.gif] GIF recording stopped, the file could not be written: File too large; "
        "the first ";
    const std::size_t at = output.find(warning);
    ASSERT_NE(at, std::string::npos) << output;
    const int kept = std::atoi(output.c_str() + at + warning.size());
    EXPECT_GE(kept, 1) << output;

    EXPECT_LE(fs::file_size(folder.file("screenrec000.gif")), LIMIT);
    const DecodedGif gif = decode_gif(folder.file("screenrec000.gif"));
    ASSERT_TRUE(gif.decoded) << gif.output;
    EXPECT_EQ(static_cast<int>(gif.frames.size()), kept) << gif.output;

    // The game goes on, and so do its recordings: a short one fits.
    start_recording_in(*game);
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_TRUE(press_until_output(*game, {"Control_L", "F12"},
                                   "INFO: SYSTEM: [screenrec001.gif] GIF recording saved successfully"))
        << game->output();
    quit(*game);
}

TEST_F(CaptureTest, ARecordingWhoseFolderWasRemovedIsNotSaidToBeSaved)
{
    PlayFolder folder;
    auto game = start_game(folder.dir.path);
    ASSERT_TRUE(game);
    start_recording_in(*game);
    std::this_thread::sleep_for(milliseconds(500));
    // The working folder goes, the game's file with it; the sheet is loaded already.
    fs::remove_all(folder.dir.path);
    ASSERT_TRUE(press_until_output(*game, {"Control_L", "F12"}, "GIF recording ended")) << game->output();
    const std::string output = game->output();
    EXPECT_EQ(count_of(output, "WARNING: SYSTEM: [screenrec000.gif] GIF recording ended, but its folder was removed "
                               "while recording: nothing is kept"),
              1)
        << output;
    EXPECT_EQ(count_of(output, "saved successfully"), 0) << output;
    EXPECT_TRUE(game->running());
    quit(*game);
}

TEST_F(CaptureTest, ALongRecordingKeepsMemoryFlat)
{
    // A recording of about 10 s, the world moving; the game's resident memory
    // after a warm-up, against the size of the file written meanwhile.
    constexpr milliseconds WARM_UP{2000};
    constexpr milliseconds RECORDED{10000};
    constexpr milliseconds SAMPLE_EVERY{100};
    constexpr long MOST_GROWTH_KIB = 128;
    PlayFolder folder;
    auto game = start_game(folder.dir.path);
    ASSERT_TRUE(game);
    const auto started = start_recording_in(*game);
    const char* keys[] = {"d", "s", "a", "w"};
    long lowest = -1, highest = -1;
    std::uintmax_t file_at_warm_up = 0;
    for (int turn = 0; Clock::now() < started + RECORDED; turn++) {
        // The walk is the input itself, not a wait for the game.
        game->press(keys[turn / 10 % 4]);
        std::this_thread::sleep_for(SAMPLE_EVERY);
        game->release(keys[turn / 10 % 4]);
        ASSERT_TRUE(game->running()) << game->output();
        if (Clock::now() < started + WARM_UP) continue;
        if (file_at_warm_up == 0) file_at_warm_up = fs::file_size(folder.file("screenrec000.gif"));
        const long now = resident_kib(game->pid());
        ASSERT_GT(now, 0);
        lowest = lowest < 0 ? now : std::min(lowest, now);
        highest = std::max(highest, now);
    }
    const std::uintmax_t written = fs::file_size(folder.file("screenrec000.gif")) - file_at_warm_up;
    ASSERT_TRUE(press_until_output(*game, {"Control_L", "F12"}, "GIF recording saved successfully")) << game->output();
    std::printf("resident memory after warm-up %ld to %ld KiB while %ju KiB were written to the file\n", lowest,
                highest, written / 1024);
    // Memory that grew with the file would grow by about as much as was written.
    EXPECT_GT(written, 3u * MOST_GROWTH_KIB * 1024 / 2) << "too little written to tell memory that grows with the file";
#if VASK_SANITIZED
    // AddressSanitizer holds freed memory back in quarantine, so resident memory
    // grows by design; the plain build checks it.
    std::printf("resident memory not checked under the sanitizers\n");
#else
    EXPECT_LT(highest - lowest, MOST_GROWTH_KIB);
#endif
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

    ASSERT_TRUE(press_until_output(*game, {"F12"}, "Screenshot could not be saved")) << game->output();
    // The recording's file is reserved at its start, so the recording does not start.
    ASSERT_TRUE(press_until_output(*game, {"Control_L", "F12"}, "GIF recording could not be started"))
        << game->output();

    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_TRUE(game->running());
    const std::string output = game->output();
    EXPECT_EQ(count_of(output, "WARNING: SYSTEM: [screenshot000.png] Screenshot could not be saved"), 1) << output;
    EXPECT_EQ(
        count_of(output, "WARNING: SYSTEM: [screenrec000.gif] GIF recording could not be started: Permission denied"),
        1)
        << output;
    EXPECT_FALSE(game->wait_for_frame(shows_indicator, shot, milliseconds(500))) << "a recording runs with no file";
    quit(*game);
    EXPECT_EQ(std::distance(fs::directory_iterator(unwritable.folder), fs::directory_iterator()), 1)
        << "the game wrote into its folder";
}

} // namespace
} // namespace game::testing
