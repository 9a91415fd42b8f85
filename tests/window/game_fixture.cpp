/*
 * Starts the game as a child process, sends it key presses, and judges what it did from window
 * screenshots, captured output and exit status. The start helpers of the fixture end in
 * start_launch_until, which leaves the first good frame in `shot`; the later checks overwrite that
 * member, and TearDown saves it when a test fails. Expected status lines come from a second
 * program whose pictures are cached per text. Starters return null after recording a failure, so a
 * caller must test the pointer before going on.
 */
#include "tests/window/game_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

namespace game::testing {

namespace {

// Keyed by the drawn text and shared by every test of the process. Adding to a std::map leaves
// references to its other entries valid, which lets text_reference hand out references into it.
std::map<std::string, Screenshot>& reference_cache()
{
    static std::map<std::string, Screenshot> cache;
    return cache;
}

} // namespace

std::optional<int> quit_with_escape(WindowProcess& game)
{
    // The key stays down until the wait is over and is let go even if the game never exited; the
    // result is then empty.
    game.press("Escape");
    const auto status = game.wait_for_exit();
    game.release("Escape");
    return status;
}

::testing::AssertionResult sheet_loaded_and_unloaded(const std::string& output)
{
    // The ID caught here ties the unloading to the sheet: with "[ID 3]" loaded, only "[ID 3]
    // Unloaded texture data" counts, not the unloading of another texture.
    std::smatch loaded;
    if (!std::regex_search(output, loaded,
                           std::regex(R"(TEXTURE: \[ID (\d+)\] Texture loaded successfully \(448x32)"))) {
        return ::testing::AssertionFailure() << "the sheet was not loaded:\n" << output;
    }
    if (output.find("TEXTURE: [ID " + loaded[1].str() + "] Unloaded texture data") == std::string::npos) {
        return ::testing::AssertionFailure() << "the sheet was not unloaded:\n" << output;
    }
    return ::testing::AssertionSuccess();
}

// raylib's LIME, ORANGE and RED, between which its counter chooses by frame rate, so a slow
// machine's counter is recognised too. The match is exact: blended edge pixels do not count.
bool is_fps_colour(Rgb c)
{
    return c == Rgb{0, 158, 47} || c == Rgb{255, 161, 0} || c == Rgb{230, 41, 55};
}

bool shows_fps_counter(const Screenshot& shot)
{
    // Not all pixels being of other colours means that at least one has a counter colour. The box
    // ends at STATUS_TOP, so that the red of the status line cannot pass for the counter.
    return !all_pixels(shot, {5, 5, 120, STATUS_TOP}, [](Rgb c) { return !is_fps_colour(c); });
}

bool shows_player_centred(const Screenshot& shot)
{
    // The figure need not fill its cell, so its box only has to lie within the cell at offset 0,
    // 0. A frame without any figure gives an empty box and fails.
    const Box box = player_box(shot);
    const Box cell = cell_box(shot, 0, 0);
    return !box.empty() && box.left >= cell.left && box.right <= cell.right && box.top >= cell.top &&
           box.bottom <= cell.bottom;
}

bool shows_first_frame(const Screenshot& shot)
{
    return shows_player_centred(shot) && shows_fps_counter(shot);
}

bool shows_view_of_size(const Screenshot& shot, int width, int height)
{
    // The size is compared first, so a frame still at the old size is turned down before its
    // pixels are looked at.
    return shot.width == width && shot.height == height && shows_first_frame(shot);
}

void press_together(const WindowProcess& game, std::initializer_list<const char*> keys)
{
    // Held over several frames, so that the game sees the keys down together,
    // and up again for as long, so that a press right after this is a new one.
    constexpr milliseconds HOLD{100};
    // Pressed in order and released in reverse: for Alt_L, Return the Alt key is down for as long
    // as Return is. The keys are pressed once, without the retries of press_until, because a
    // second press of a toggle would undo the first.
    for (const char* key : keys) game.press(key);
    std::this_thread::sleep_for(HOLD);
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) game.release(*key);
    std::this_thread::sleep_for(HOLD);
}

// VmRSS of a process in KiB, or -1.
long resident_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The 6 skips "VmRSS:"; atol then passes over the blanks and stops before the unit. A
        // process that is gone has no file to read, and the loop ends at once with -1 as the
        // result.
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

bool press_until(const WindowProcess& game, std::initializer_list<const char*> keys,
                 const std::function<bool()>& answered, milliseconds timeout)
{
    // A release and the next press that reach the game in one frame's events
    // leave the key down in both frames, so the game sees no new press: on a
    // loaded machine a frame may outlast the pause between them. A press that
    // the game has not answered within TRY is let go and made again. The game
    // answers in the frame that reads the press, far within TRY.
    constexpr milliseconds TRY{2000};
    constexpr milliseconds UP{100}; // keys up after each press
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (const char* key : keys) game.press(key);
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        // Each wait lasts at most TRY and never less than zero, as the deadline may pass during
        // the pause. With a timeout of 5000 ms the waits are about 2000, 2000 and 800 ms, with 100
        // ms between them.
        const bool seen = wait_until(answered, std::max(milliseconds(0), std::min(TRY, left)));
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) game.release(*key);
        std::this_thread::sleep_for(UP);
        // Asked once more after the pause, since the answer may come while the keys go up; another
        // press would then reach a game that has already answered.
        if (seen || answered()) return true;
        // Checked only after a try, so even a timeout of zero makes one press.
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
}

bool press_until_output(const WindowProcess& game, std::initializer_list<const char*> keys, const std::string& text,
                        milliseconds timeout)
{
    // Taken before the first press, so that the same text printed earlier does not count as the
    // answer.
    const std::size_t before = game.output().size();
    return press_until(
        game, keys, [&] { return game.output().find(text, before) != std::string::npos; }, timeout);
}

bool wait_for_output(const WindowProcess& game, const std::string& text, milliseconds timeout)
{
    // Searches from the start of the output, so text printed before this call counts as well,
    // unlike in press_until_output.
    return wait_until([&] { return game.output().find(text) != std::string::npos; }, timeout);
}

void expect_fails_without_display(const std::string& binary, const std::string& working_dir)
{
    WindowProcess game(Launch{binary, {}, working_dir, false});
    const auto status = game.wait_for_exit();
    // Fatal, because the next line reads the status, which is empty when the game did not exit.
    ASSERT_TRUE(status.has_value()) << "the game did not exit";
    EXPECT_EQ(*status, 1);
    EXPECT_NE(game.output().find("Vask game: could not open a window"), std::string::npos) << game.output();
}

void GameWindowTest::TearDown()
{
    if (!HasFailure()) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir = VASK_FAILURE_DIR;
    std::filesystem::create_directories(dir);
    // Parameterised tests have names such as "Keys/Test/F11": one file name each.
    std::string test = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(test.begin(), test.end(), '/', '-');
    auto keep = [&](const Screenshot& s, const std::string& name) {
        // A width of 0 means that no frame was captured under this name, so there is nothing to
        // save.
        if (s.width == 0) return;
        const std::string path = (dir / (test + "." + name + ".png")).string();
        if (save_png(s, path)) std::printf("screenshot kept: %s\n", path.c_str());
    };
    keep(shot, "last");
    for (const auto& [name, s] : remembered_) keep(s, name);
}

std::unique_ptr<WindowProcess> GameWindowTest::start_game(const std::string& working_dir)
{
    return start_game_until(working_dir, shows_first_frame);
}

std::unique_ptr<WindowProcess> GameWindowTest::start_verbose_game(const std::string& working_dir)
{
    return start_launch_until(verbose(Launch{VASK_GAME_BINARY, {}, working_dir, true}), shows_first_frame);
}

std::unique_ptr<WindowProcess> GameWindowTest::start_game_until(const std::string& working_dir,
                                                                bool (*drawn)(const Screenshot&))
{
    return start_binary_until(VASK_GAME_BINARY, working_dir, drawn);
}

std::unique_ptr<WindowProcess> GameWindowTest::start_binary_until(const std::string& binary,
                                                                  const std::string& working_dir,
                                                                  bool (*drawn)(const Screenshot&))
{
    return start_launch_until(Launch{binary, {}, working_dir, true}, drawn);
}

std::unique_ptr<WindowProcess> GameWindowTest::start_launch_until(const Launch& launch,
                                                                  bool (*drawn)(const Screenshot&))
{
    // On an early return this pointer is the only owner, so the process object is destroyed along
    // with it.
    auto game = std::make_unique<WindowProcess>(launch);
    if (!game->find_window(GAME_TITLE)) {
        // May be null when the variable is unset; a std::string must not be built from that, hence
        // the test below.
        const char* display = std::getenv("DISPLAY");
        ADD_FAILURE() << "no game window appeared"
                      << (game->has_display()
                              ? ""
                              : " (the test could not connect to the X display " +
                                    std::string(display != nullptr ? display : "(DISPLAY unset)") + " in " +
                                    std::to_string(START_TIMEOUT.count() / 1000) + " s of tries)")
                      << "; the game " << game->state() << "; output:\n"
                      << game->output();
        return nullptr;
    }
    if (!game->wait_for_frame(drawn, shot, START_TIMEOUT)) {
        ADD_FAILURE() << "the game's first frame did not show up within " << START_TIMEOUT.count() / 1000
                      << " s; the game " << game->state();
        return nullptr;
    }
    return game;
}

std::unique_ptr<WindowProcess> GameWindowTest::start_game_with_free_run(int step_x, int step_y, int cells,
                                                                        const std::string& working_dir)
{
    return start_launch_with_free_run(Launch{VASK_GAME_BINARY, {}, working_dir, true}, step_x, step_y, cells);
}

std::unique_ptr<WindowProcess> GameWindowTest::start_launch_with_free_run(const Launch& launch, int step_x, int step_y,
                                                                          int cells)
{
    // The seed fixes the layout, so the same cells are free in each run; the loop below still
    // confirms it on the first frame.
    auto game = start_launch_until(seeded(launch, OPEN_LAYOUT_SEED), shows_first_frame);
    if (!game) return nullptr;
    const CellMap map = tree_map(shot);
    for (int i = 1; i <= cells; i++) {
        // In the map 0 is a cell without a tree, 1 a tree, and anything else a cell not seen,
        // which fails too. Counting starts at 1, past the player's own cell: step (0, -1) with 3
        // cells looks at (0, -1), (0, -2) and (0, -3).
        if (map.at(i * step_x, i * step_y) != 0) {
            ADD_FAILURE() << "the layout of seed " << OPEN_LAYOUT_SEED << " does not show the way free for " << cells
                          << " cells along (" << step_x << ", " << step_y << "): cell " << i << " is "
                          << (map.at(i * step_x, i * step_y) == 1 ? "a tree" : "not seen");
            return nullptr;
        }
    }
    return game;
}

std::unique_ptr<WindowProcess> GameWindowTest::start_game_with_tree_ahead()
{
    auto game = start_launch_until(seeded(Launch{VASK_GAME_BINARY, {}, VASK_SOURCE_DIR, true}, TREE_LAYOUT_SEED),
                                   shows_first_frame);
    if (!game) return nullptr;
    const CellMap map = tree_map(shot);
    // 0 stands for no tree found, which is free to use because the search starts one cell to the
    // right. The loop stops at the nearest tree.
    int tree_at = 0;
    for (int dx = 1; dx <= map.max_dx && tree_at == 0; dx++) {
        if (map.at(dx, 0) == 1) tree_at = dx;
    }
    // The distance has to match exactly, so a test can count on TREE_LAYOUT_TREE_AT for the number
    // of steps to the tree.
    if (tree_at != TREE_LAYOUT_TREE_AT) {
        ADD_FAILURE() << "the layout of seed " << TREE_LAYOUT_SEED << " shows the first tree right of the player "
                      << tree_at << " cells away (0: none), not " << TREE_LAYOUT_TREE_AT;
        return nullptr;
    }
    return game;
}

::testing::AssertionResult shows_layout(const CellMap& map, const std::vector<std::string>& rows, int least_seen)
{
    constexpr int START = 5; // the player's cell along x and y
    int seen = 0;
    for (int dy = map.min_dy; dy <= map.max_dy; dy++) {
        for (int dx = map.min_dx; dx <= map.max_dx; dx++) {
            const int x = START + dx, y = START + dy;
            // Skips cells that were not seen or lie outside the rows: dx = -5 is column 0, dx = -6
            // is column -1 and is passed over. The checks of y must come before rows[y] is read.
            if (map.at(dx, dy) < 0 || y < 0 || y >= static_cast<int>(rows.size()) || x < 0 ||
                x >= static_cast<int>(rows[y].size())) {
                continue;
            }
            seen++;
            // Only 'T' stands for a tree; any other character in the rows has to show as a cell
            // without one.
            if ((rows[y][x] == 'T') != (map.at(dx, dy) == 1)) {
                return ::testing::AssertionFailure() << "cell " << x << ", " << y << " shows "
                                                     << (map.at(dx, dy) == 1 ? "a tree where the layout file has none"
                                                                             : "no tree where the layout file has one");
            }
        }
    }
    // Without this floor a frame in which hardly any cell could be read would pass, having nothing
    // to contradict the rows.
    if (seen < least_seen) {
        return ::testing::AssertionFailure() << "only " << seen << " grid cells were seen, not " << least_seen;
    }
    return ::testing::AssertionSuccess() << seen << " grid cells seen";
}

Launch seeded(Launch launch, std::uint32_t seed)
{
    // Works on a copy, so the caller's Launch keeps its arguments. The option and its value are
    // two separate arguments.
    launch.arguments.push_back("--seed");
    launch.arguments.push_back(std::to_string(seed));
    return launch;
}

Launch preloaded(Launch launch, const char* library)
{
    launch.environment.push_back(std::string("LD_PRELOAD=") + library);
#if VASK_SANITIZED
    // AddressSanitizer's runtime wants to come first; here the test's library does.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Options already set are kept and this one is put after them: "detect_leaks=0" becomes
    // "detect_leaks=0:verify_asan_link_order=0".
    launch.environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                                 "verify_asan_link_order=0");
#endif
    return launch;
}

Launch verbose(Launch launch)
{
    launch.arguments.push_back("--verbose");
    return launch;
}

const Screenshot& GameWindowTest::reference_text(const std::string& text)
{
    return text_reference(text);
}

const Screenshot& text_reference(const std::string& text)
{
    // The program runs once per text; later calls return the stored picture without opening a
    // window.
    auto& cache = reference_cache();
    const auto known = cache.find(text);
    if (known != cache.end()) return known->second;

    WindowProcess program(Launch{VASK_TEXT_REFERENCE_BINARY, {text}, VASK_SOURCE_DIR, true});
    Screenshot drawn;
    if (!program.find_window(REFERENCE_TITLE) ||
        !program.wait_for_frame(
            [](const Screenshot& s) {
                // The picture counts as drawn once the status line's strip holds at least one
                // pixel of STATUS_RED.
                return !all_pixels(s, {0, STATUS_TOP, s.width, TEXT_BOTTOM}, [](Rgb c) { return c != STATUS_RED; });
            },
            drawn, START_TIMEOUT)) {
        ADD_FAILURE() << "the text reference program did not draw; output:\n" << program.output();
    }
    program.press("Escape");
    program.wait_for_exit();
    // A key left down in the X server reads as held in the next window to get
    // the focus; Wine passes such keys on to its programs.
    program.release("Escape");
    // Stored after a failure too, so the program is not run again for that text. The returned
    // reference points into the cache and stays valid as other texts are added.
    return cache[text] = drawn;
}

void GameWindowTest::quit(WindowProcess& game)
{
    game.press("Escape");
    const auto status = game.wait_for_exit();
    // Must come before the ASSERT, which returns from this function on failure and would leave the
    // key down.
    game.release("Escape");
    ASSERT_TRUE(status.has_value()) << "the game did not exit";
    EXPECT_EQ(*status, 0) << game.output();
}

void GameWindowTest::expect_full_screen_after(WindowProcess& game, std::initializer_list<const char*> keys,
                                              const std::string& status)
{
    // The size that the frame has to reach, read from the X display rather than assumed, so the
    // check fits any screen.
    const auto [screen_width, screen_height] = game.screen_size();
    press_together(game, keys);
    const bool full = game.wait_for_frame(
        [&](const Screenshot& s) { return shows_view_of_size(s, screen_width, screen_height); }, shot);
    // Kept before the ASSERT, so that the frame which failed is among those TearDown saves. A
    // failed ASSERT leaves only this function; callers wrap the call in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    remember(shot, "full-screen");
    ASSERT_TRUE(full) << "no full-screen frame of " << screen_width << " x " << screen_height << " with the player"
                      << " centred and the counter top-left; the window is " << game.window_width() << " x "
                      << game.window_height() << "; the game's output:\n"
                      << game.output();
    EXPECT_EQ(game.window_position(), std::make_pair(0, 0));
    // The status line where raylib draws it in the game's own window.
    const Screenshot& text = reference_text(status);
    // Only the top-left part, as large as the reference picture, is captured and compared, since
    // the full-screen frame is larger than the reference.
    EXPECT_TRUE(status_text_matches(game.capture(0, 0, text.width, text.height), text));
}

void GameWindowTest::expect_window_after(WindowProcess& game, std::initializer_list<const char*> keys,
                                         const std::string& status)
{
    press_together(game, keys);
    // Waits for the game's own size together with a centred figure and the counter; a window that
    // shrank but was not yet redrawn for that size does not pass.
    const bool back =
        game.wait_for_frame([&](const Screenshot& s) { return shows_view_of_size(s, GAME_WIDTH, GAME_HEIGHT); }, shot);
    remember(shot, "window");
    ASSERT_TRUE(back) << "the window did not come back to " << GAME_WIDTH << " x " << GAME_HEIGHT << "; it is "
                      << game.window_width() << " x " << game.window_height() << "; the game's output:\n"
                      << game.output();
    EXPECT_TRUE(status_text_matches(shot, reference_text(status)));
}

std::string GameWindowTest::status_line_at_start(const Screenshot& start)
{
    const std::string free = "POS: [5, 5] : NOTHING | MODE: INTERACT";
    const std::string tree = "POS: [5, 5] : WALL | MODE: INTERACT";
    // Only the tree's line is compared. A frame that matches neither line yields the free one, and
    // a later comparison with that status then fails.
    return status_text_matches(start, reference_text(tree)) ? tree : free;
}

void GameWindowTest::remember(const Screenshot& s, const std::string& name)
{
    // A later frame under the same name replaces the earlier one: after three switches to full
    // screen only the third is kept.
    remembered_[name] = s;
}

std::optional<std::string> rest_of_line(const std::string& text, const std::string& part)
{
    const std::size_t at = text.find(part);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t from = at + part.size();
    // Without a line break find gives npos, and substr cuts the huge count down to the end of the
    // text. For part "size: ", the text "size: 12\r\nok" gives "12" once the '\r' is dropped. A
    // part at the very end gives an empty string, not nullopt.
    std::string rest = text.substr(from, text.find('\n', from) - from);
    if (rest.ends_with('\r')) rest.pop_back();
    return rest;
}

} // namespace game::testing
