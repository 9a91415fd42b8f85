// The game as a native Wayland client, in weston inside the test X server:
// GLFW picks Wayland where WAYLAND_DISPLAY is set (DISPLAY is set too), the
// window names itself to the compositor as the launcher does, plays, goes to
// full screen and back, at an output scale of 2 fills its window with the
// same view and text drawn at twice the pixels and comes back from full
// screen at its own size, ends by its title bar's close button, says so
// when the compositor refuses a request of its, and when the compositor
// goes away under a recording it saves the recording and says so.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tests/layouts/layouts.h"
#include "tests/wayland/weston.h"
#include "tests/window/game_fixture.h"
#include "tests/window/recording.h"

namespace game::testing {
namespace {

constexpr int OUTPUT_WIDTH = 1280; // layout pixels
constexpr int OUTPUT_HEIGHT = 800; // layout pixels, more than the window so that full screen shows
constexpr int WALK_MOST = 10;      // cells, more than a held key walks before it is let go
constexpr const char* NATIVE_LINE = "WINDOW: native Wayland window, app_id vask-game";
constexpr int PANEL_BOTTOM = 32;       // layout pixels: weston's panel covers the output's top rows
constexpr int CLOSE_BUTTON_INSET = 12; // layout pixels left of the title bar's right end: its close button
constexpr int FPS_TOP = 5;             // layout pixels: the counter's text is drawn this far down

bool same_box(Box a, Box b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string box_text(Box box)
{
    return "(" + std::to_string(box.left) + ", " + std::to_string(box.top) + ") -> (" + std::to_string(box.right) +
           ", " + std::to_string(box.bottom) + ")";
}

// `shot` made smaller by `scale`, a pixel for each square of `scale` pixels
// (its top-left one); the squares outside the text corner that hold more
// than one colour are counted in `mixed`. (The text's font is enlarged from
// its own size, 4 times at scale 2, and so a glyph's edge may fall a pixel
// off scale 1's doubled.)
Screenshot shrink(const Screenshot& shot, int scale, int& mixed)
{
    Screenshot small;
    small.width = shot.width / scale;
    small.height = shot.height / scale;
    mixed = 0;
    for (int y = 0; y < small.height; y++) {
        for (int x = 0; x < small.width; x++) {
            const Rgb c = shot.at(x * scale, y * scale);
            bool one = true;
            for (int dy = 0; dy < scale; dy++) {
                for (int dx = 0; dx < scale; dx++) one = one && shot.at(x * scale + dx, y * scale + dy) == c;
            }
            if (!one && (x >= TEXT_RIGHT || y >= TEXT_BOTTOM)) mixed++;
            small.pixels.push_back(c);
        }
    }
    return small;
}

// The first and last rows of `box` in `shot` that hold a pixel `test` accepts,
// or nothing.
std::optional<std::pair<int, int>> rows_holding(const Screenshot& shot, Box box, bool (*test)(Rgb))
{
    std::optional<std::pair<int, int>> rows;
    for (int y = box.top; y < box.bottom && y < shot.height; y++) {
        for (int x = box.left; x < box.right && x < shot.width; x++) {
            if (!test(shot.at(x, y))) continue;
            if (!rows) rows = std::make_pair(y, y);
            rows->second = y;
            break;
        }
    }
    return rows;
}

bool is_status_red(Rgb c)
{
    return c == STATUS_RED;
}

// The pixels of the status line's band where `shot` and `reference` differ in
// being the status red.
int status_pixels_differing(const Screenshot& shot, const Screenshot& reference)
{
    int differing = 0;
    for (int y = STATUS_TOP; y < TEXT_BOTTOM && y < shot.height && y < reference.height; y++) {
        for (int x = 0; x < TEXT_RIGHT && x < shot.width && x < reference.width; x++) {
            differing += (shot.at(x, y) == STATUS_RED) != (reference.at(x, y) == STATUS_RED);
        }
    }
    return differing;
}

std::string rows_text(const std::optional<std::pair<int, int>>& rows)
{
    return rows ? "rows " + std::to_string(rows->first) + " to " + std::to_string(rows->second) : "no rows";
}

class WaylandTest : public ::testing::Test {
protected:
    static void start_weston(int scale) { weston_ = std::make_unique<Weston>(OUTPUT_WIDTH, OUTPUT_HEIGHT, scale); }
    static void TearDownTestSuite() { weston_.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(weston_);
        if (!weston_->failure().empty()) GTEST_SKIP() << weston_->failure();
        // The game plays in a folder of its own, where its captures land.
        std::filesystem::create_directory_symlink(std::filesystem::path(VASK_SOURCE_DIR) / "assets",
                                                  std::filesystem::path(play_folder.path) / "assets");
    }

    // F12's screenshot, once the game says it saved it; empty when it did not.
    Screenshot saved_screenshot(WindowProcess& game)
    {
        if (!press_until_output(game, "F12", "[screenshot000.png] Screenshot saved successfully")) {
            ADD_FAILURE() << "no screenshot saved:\n" << game.output();
            return {};
        }
        return read_image(play_folder.path + "/screenshot000.png");
    }

    // The game of layout `seed` in weston, once its window shows a first
    // frame that fills it, `arguments` on its command line; the window's
    // view and frame are in `view` and `frame`. `extra` is added to its
    // environment, and `library`, if given, preloaded.
    std::unique_ptr<WindowProcess> start_game(std::uint32_t seed, std::vector<std::string> arguments = {},
                                              const std::vector<std::string>& extra = {}, const char* library = nullptr)
    {
        std::vector<std::string> environment = weston_->client_environment();
        environment.push_back("LSAN_OPTIONS=suppressions=" + std::string(VASK_SOURCE_DIR) + "/tests/wayland/lsan.supp");
        environment.insert(environment.end(), extra.begin(), extra.end());
        Launch launch =
            seeded(Launch{VASK_GAME_BINARY, std::move(arguments), play_folder.path, true, environment}, seed);
        if (library != nullptr) launch = preloaded(launch, library);
        auto game = std::make_unique<WindowProcess>(launch);
        const bool shown = wait_until(
            [&] {
                if (!game->running()) return true;
                const auto found = toplevel_of(weston_->toplevels(), game->pid());
                if (!found || found->position.empty()) return false;
                view = *found;
                frame = window_frame(view);
                return shows_first_frame(frame);
            },
            START_TIMEOUT);
        if (!shown || !game->running()) {
            ADD_FAILURE() << "no first frame of the game in weston (" << game->state() << "):\n"
                          << game->output() << "\nweston:\n"
                          << weston_->log();
            return nullptr;
        }
        return game;
    }

    // The window's part of weston's screenshot, at the scale-1 size: each
    // square of output pixels must be one colour, as drawn at the output's
    // pixels or enlarged without smoothing.
    Screenshot window_frame(const ToplevelView& of)
    {
        const int scale = weston_->scale();
        const Box box = {of.position.left * scale, of.position.top * scale, of.position.right * scale,
                         of.position.bottom * scale};
        const Screenshot part = crop(weston_->screenshot(), box);
        return shrink(part, scale, mixed_squares);
    }

    // The game's window once its title bar is on the output: the decorations
    // (sub-surfaces of the game's) may come a moment after the first frame.
    // The last view seen, if they never come.
    ToplevelView decorated_view(WindowProcess& game)
    {
        ToplevelView decorated = view;
        wait_until(
            [&] {
                const auto found = toplevel_of(weston_->toplevels(), game.pid());
                if (found) decorated = *found;
                return !decorated.title_bar.empty();
            },
            FRAME_TIMEOUT);
        return decorated;
    }

    // Holds `key` until the status line changes (the counter above it
    // changes by itself).
    void press_until_status_changes(const char* key)
    {
        const Screenshot before = frame;
        const auto status_changed = [&] {
            for (int y = STATUS_TOP; y < TEXT_BOTTOM; y++) {
                for (int x = 0; x < TEXT_RIGHT; x++) {
                    if (!(before.at(x, y) == frame.at(x, y))) return true;
                }
            }
            return false;
        };
        weston_->send_key(key, true);
        wait_until(
            [&] {
                frame = window_frame(view);
                return frame.width == before.width && frame.height == before.height && status_changed();
            },
            FRAME_TIMEOUT);
        weston_->send_key(key, false);
    }

    // Holds `key` (with `modifier` held around it, if given) until the game
    // writes `text`, pressed again where the game never saw the press;
    // whether it wrote it.
    bool press_until_output(WindowProcess& game, const char* key, const std::string& text,
                            const char* modifier = nullptr)
    {
        bool written = false;
        if (modifier != nullptr) weston_->send_key(modifier, true);
        for (int press = 0; press < 3 && !written; press++) {
            weston_->send_key(key, true);
            // Writing a screenshot of the output's pixels may take a while on a loaded machine.
            written = wait_for_output(game, text, START_TIMEOUT);
            weston_->send_key(key, false);
        }
        if (modifier != nullptr) weston_->send_key(modifier, false);
        return written;
    }

    // A key that toggles full screen, and the modifier held around it, if any.
    struct Toggle {
        const char* key;
        const char* modifier;
    };

    // Whether the game's window is at `wanted` (layout pixels) and its frame
    // shows the view at that size; `view` and `frame` are the last seen.
    bool placed(WindowProcess& game, Box wanted)
    {
        const auto found = toplevel_of(weston_->toplevels(), game.pid());
        if (!found || !same_box(found->position, wanted)) return false;
        view = *found;
        frame = window_frame(view);
        return shows_view_of_size(frame, wanted.right - wanted.left, wanted.bottom - wanted.top);
    }

    // The toggle is held until the window has its new place. A release and
    // the next press that reach the game within one frame are no new press to
    // it, so a press that the game never answered is let go and made again.
    // False when the window never got there, or the game ended.
    bool toggle_until(WindowProcess& game, Toggle toggle, Box wanted)
    {
        for (int press = 0; press < 3 && game.running(); press++) {
            if (toggle.modifier != nullptr) weston_->send_key(toggle.modifier, true);
            weston_->send_key(toggle.key, true);
            const bool done = wait_until([&] { return !game.running() || placed(game, wanted); }, FRAME_TIMEOUT);
            weston_->send_key(toggle.key, false);
            if (toggle.modifier != nullptr) weston_->send_key(toggle.modifier, false);
            if (done) return game.running();
            std::this_thread::sleep_for(milliseconds(200));
        }
        return false;
    }

    // The decorations are sub-surfaces of the window that libdecor takes away
    // or adds again in a commit of their own, after the window's new size.
    bool decorations_become(WindowProcess& game, int count)
    {
        return wait_until(
            [&] {
                const auto found = toplevel_of(weston_->toplevels(), game.pid());
                if (found) view = *found;
                return found && found->subsurfaces == count;
            },
            FRAME_TIMEOUT);
    }

    // The toggle covers the output with the view and no title bar, and the
    // toggle again gives back the window `windowed` with its place, size and
    // decorations, the game running on.
    void expect_full_screen_and_back(WindowProcess& game, const ToplevelView& windowed, Toggle toggle)
    {
        const std::string name = std::string(toggle.modifier != nullptr ? toggle.modifier : "") +
                                 (toggle.modifier != nullptr ? "+" : "") + toggle.key;
        const Box output = {0, 0, OUTPUT_WIDTH, OUTPUT_HEIGHT};
        ASSERT_TRUE(toggle_until(game, toggle, output)) << name << " did not cover the output: the window is at "
                                                        << box_text(view.position) << " (" << game.state() << ")\n"
                                                        << game.output();
        EXPECT_TRUE(decorations_become(game, 0))
            << "the title bar stayed in full screen after " << name << ": " << view.subsurfaces << " sub-surfaces";
        ASSERT_TRUE(toggle_until(game, toggle, windowed.position))
            << name << " did not give the window back: it is at " << box_text(view.position) << ", not "
            << box_text(windowed.position) << " (" << game.state() << ")\n"
            << game.output();
        EXPECT_TRUE(decorations_become(game, windowed.subsurfaces))
            << "the title bar and borders did not come back after " << name << ": " << view.subsurfaces
            << " sub-surfaces of " << windowed.subsurfaces;
    }

    // Escape is held until the game ends, and pressed again where the game
    // never saw the press (see toggle_until below).
    void quit_with_escape(WindowProcess& game)
    {
        std::optional<int> status;
        for (int press = 0; press < 3 && !status; press++) {
            weston_->send_key("Escape", true);
            status = game.wait_for_exit(EXIT_TIMEOUT);
            weston_->send_key("Escape", false);
        }
        EXPECT_EQ(status, 0) << game.state() << "\n" << game.output();
    }

    static inline std::unique_ptr<Weston> weston_;
    TempDir play_folder;
    ToplevelView view;
    Screenshot frame;
    int mixed_squares = 0;
};

class WaylandScaleOneTest : public WaylandTest {
protected:
    static void SetUpTestSuite() { start_weston(1); }
};

// The status lines of the game's first frame of OPEN_LAYOUT_SEED: the player's
// cell is free or holds a tree; and a counter's text.
constexpr const char* START_STATUS_LINES[] = {"POS: [5, 5] : NOTHING | MODE: INTERACT",
                                              "POS: [5, 5] : WALL | MODE: INTERACT"};
constexpr const char* COUNTER_TEXT = "60 FPS";

class WaylandScaleTwoTest : public WaylandTest {
protected:
    static void SetUpTestSuite()
    {
        // raylib's own text, drawn in a window of the X server before weston
        // starts: weston's window must keep the X keyboard focus once it has it.
        for (const char* text : START_STATUS_LINES) text_reference(text);
        text_reference(COUNTER_TEXT);
        start_weston(2);
    }
};

// How the compositor goes away under the game: killed while the game waits
// for its next frame, or while a write of the game's to it is under way.
struct CompositorEnd {
    const char* name;
    bool during_write;
};

// The case's name in the test's listing.
void PrintTo(const CompositorEnd& end, std::ostream* out)
{
    *out << end.name;
}

// A weston of each test's own, which the test ends.
class WaylandCompositorEndTest : public WaylandTest, public ::testing::WithParamInterface<CompositorEnd> {
protected:
    void SetUp() override
    {
        start_weston(1);
        WaylandTest::SetUp();
    }
    void TearDown() override { weston_.reset(); }
};

TEST_F(WaylandScaleOneTest, NativeWindowNamedAsTheLauncherWithItsTitleAndSize)
{
    // --verbose: the window's kind is one of the information lines.
    auto game = start_game(OPEN_LAYOUT_SEED, {"--verbose"});
    ASSERT_TRUE(game);
    EXPECT_NE(game->output().find(NATIVE_LINE), std::string::npos) << game->output();
    EXPECT_TRUE(x_windows_of(game->pid()).empty()) << "the game made an X11 window beside its Wayland one";
    EXPECT_EQ(view.title, GAME_TITLE);
    EXPECT_EQ(view.app_id, "vask-game");
    EXPECT_EQ(view.position.right - view.position.left, GAME_WIDTH) << box_text(view.position);
    EXPECT_EQ(view.position.bottom - view.position.top, GAME_HEIGHT) << box_text(view.position);
    quit_with_escape(*game);
    // What Wayland does not let a client do (place its window, set its icon)
    // is no warning to the player.
    EXPECT_EQ(game->output().find("WARNING: GLFW"), std::string::npos) << game->output();
}

// --platform names the window system whatever the environment says: X11
// though a Wayland display is named, and Wayland though only an X display is
// (GLFW's Wayland connection then takes the runtime folder's wayland-0, here
// a link to weston's socket).
TEST_F(WaylandScaleOneTest, PlatformX11OpensAnX11WindowThoughAWaylandDisplayIsNamed)
{
    WindowProcess game(verbose(
        Launch{VASK_GAME_BINARY, {"--platform", "x11"}, play_folder.path, true, weston_->client_environment()}));
    ASSERT_TRUE(game.find_window(GAME_TITLE)) << "no X11 window of the game on the X server (" << game.state() << "):\n"
                                              << game.output();
    EXPECT_FALSE(toplevel_of(weston_->toplevels(), game.pid())) << "the game made a window in weston too";
    EXPECT_TRUE(wait_for_output(game, "WINDOW: X11 window")) << game.output();
    EXPECT_EQ(game.output().find(NATIVE_LINE), std::string::npos) << game.output();
}

TEST_F(WaylandScaleOneTest, PlatformWaylandOpensANativeWindowThoughOnlyAnXDisplayIsNamed)
{
    const std::string runtime_variable = "XDG_RUNTIME_DIR=";
    std::string runtime_dir;
    std::string socket;
    for (const std::string& entry : weston_->client_environment()) {
        if (entry.rfind(runtime_variable, 0) == 0) runtime_dir = entry.substr(runtime_variable.size());
        if (entry.rfind("WAYLAND_DISPLAY=", 0) == 0) socket = entry.substr(entry.find('=') + 1);
    }
    ASSERT_FALSE(runtime_dir.empty() || socket.empty()) << "weston's environment names no runtime folder or socket";
    const std::filesystem::path default_socket = std::filesystem::path(runtime_dir) / "wayland-0";
    std::filesystem::create_symlink(std::filesystem::path(runtime_dir) / socket, default_socket);
    // An entry without "=" removes the variable (glibc's putenv): only
    // DISPLAY, of the test's X server, names a display.
    auto game = start_game(OPEN_LAYOUT_SEED, {"--platform", "wayland", "--verbose"}, {"WAYLAND_DISPLAY"});
    std::filesystem::remove(default_socket);
    ASSERT_TRUE(game) << "no window of the game in weston";
    EXPECT_NE(game->output().find(NATIVE_LINE), std::string::npos) << game->output();
    EXPECT_TRUE(x_windows_of(game->pid()).empty()) << "the game made an X11 window beside its Wayland one";
    quit_with_escape(*game);
}

TEST_F(WaylandScaleOneTest, ShowsTheSeedsLayoutAndKeysWalkIt)
{
    auto game = start_game(OPEN_LAYOUT_SEED);
    ASSERT_TRUE(game);
    const auto rows = read_layout_rows(std::string(VASK_SOURCE_DIR) + "/" + OPEN_LAYOUT_FILE);
    EXPECT_TRUE(shows_layout(tree_map(frame), rows, 300));
    const CellMap start = tree_map(frame);
    press_until_status_changes("d");
    // The key is held until a screenshot shows the new status line, which
    // weston-screenshooter may take a few frames to give: the world moved
    // right by as many cells as the game saw frames of the held key, one or more.
    std::optional<int> moved;
    ASSERT_TRUE(wait_until(
        [&] {
            frame = window_frame(view);
            moved = player_shift(start, tree_map(frame), 1, 0, WALK_MOST);
            return moved && *moved >= 1;
        },
        FRAME_TIMEOUT))
        << "the world did not move right for D";
    quit_with_escape(*game);
}

TEST_F(WaylandScaleOneTest, F11CoversTheOutputAndGivesTheWindowAndItsTitleBarBack)
{
    auto game = start_game(OPEN_LAYOUT_SEED);
    ASSERT_TRUE(game);
    const ToplevelView windowed = decorated_view(*game);
    ASSERT_GT(windowed.subsurfaces, 0) << "the window has no decorations of its own";
    expect_full_screen_and_back(*game, windowed, {"F11", nullptr});
    quit_with_escape(*game);
}

// A compositor that refuses a request of the game's ends the connection with
// a protocol error and goes on: the game says that it refused, with the
// error, and ends with status 1, even where a write of the game's met the
// closed socket before the game had read the error (held_write.c holds it).
TEST_F(WaylandScaleOneTest, ARequestTheCompositorRefusesEndsTheGameSayingSoWithTheError)
{
    const std::string trigger = play_folder.path + "/hold-the-next-write";
    auto game = start_game(OPEN_LAYOUT_SEED, {}, {"HELD_WRITE_TRIGGER=" + trigger, "HELD_WRITE_BAD_REQUEST=1"},
                           VASK_HELD_WRITE_LIBRARY);
    ASSERT_TRUE(game);
    std::ofstream(trigger).put('\n');
    const auto status = game->wait_for_exit();
    ASSERT_TRUE(status.has_value()) << "the game did not end within " << EXIT_TIMEOUT.count() / 1000
                                    << " s of the compositor's refusal:\n"
                                    << game->output();
    EXPECT_EQ(*status, 1) << game->output();
    EXPECT_EQ(count_of(game->output(), "Vask game: the Wayland compositor refused a request of the game's and ended "
                                       "the connection (wl_display error 0: invalid object 65535); the game ends"),
              1)
        << game->output();
    EXPECT_EQ(count_of(game->output(), "went away"), 0) << game->output();
}

TEST_F(WaylandScaleOneTest, F12SavesTheWindowsFrame)
{
    auto game = start_game(OPEN_LAYOUT_SEED);
    ASSERT_TRUE(game);
    const Screenshot saved = saved_screenshot(*game);
    EXPECT_EQ(saved.width, GAME_WIDTH);
    EXPECT_EQ(saved.height, GAME_HEIGHT);
    EXPECT_TRUE(shows_first_frame(saved));
    quit_with_escape(*game);
}

TEST_F(WaylandScaleTwoTest, FillsItsWindowWithScaleOnesViewAtTwiceThePixels)
{
    auto game = start_game(OPEN_LAYOUT_SEED);
    ASSERT_TRUE(game);
    EXPECT_EQ(view.position.right - view.position.left, GAME_WIDTH) << box_text(view.position);
    EXPECT_EQ(view.position.bottom - view.position.top, GAME_HEIGHT) << box_text(view.position);
    // start_game saw the counter top-left and the player in the middle of the
    // frame shrunk to scale 1's size; the cells are scale 1's, doubled.
    const auto rows = read_layout_rows(std::string(VASK_SOURCE_DIR) + "/" + OPEN_LAYOUT_FILE);
    EXPECT_TRUE(shows_layout(tree_map(frame), rows, 300));
    // The frames before the window learns its output's scale are drawn at
    // scale 1 and enlarged by weston; the game's own frames follow.
    wait_until(
        [&] {
            frame = window_frame(view);
            return mixed_squares == 0;
        },
        FRAME_TIMEOUT);
    EXPECT_EQ(mixed_squares, 0) << "squares of 2 x 2 output pixels hold more than one colour: blurred";
    EXPECT_TRUE(shows_first_frame(frame));
    // A screenshot holds the framebuffer's pixels, the same view at twice the size.
    const Screenshot saved = saved_screenshot(*game);
    int mixed = 0;
    EXPECT_EQ(saved.width, 2 * GAME_WIDTH);
    EXPECT_EQ(saved.height, 2 * GAME_HEIGHT);
    // The log says the picture's size, which is not the window's.
    EXPECT_NE(game->output().find("[screenshot000.png] Screenshot saved successfully, 2560x1440"), std::string::npos)
        << game->output();
    EXPECT_TRUE(shows_first_frame(shrink(saved, 2, mixed)));
    quit_with_escape(*game);
}

// The text is drawn at the window's scale: in the frame shrunk to scale 1's
// size, the status line's red pixels are those of raylib's own text in a
// window of scale 1, and the counter's ink spans the rows that the same
// font gives a counter's text there.
TEST_F(WaylandScaleTwoTest, DrawsTheStatusLineAndTheCounterAsLargeAndWhereScaleOneDoes)
{
    auto game = start_game(OPEN_LAYOUT_SEED);
    ASSERT_TRUE(game);
    // The frames before the window learns its output's scale are drawn at
    // scale 1 and enlarged by weston; the game's own frames follow.
    int least_differing = -1;
    const bool matched = wait_until(
        [&] {
            frame = window_frame(view);
            if (mixed_squares != 0) return false;
            for (const char* text : START_STATUS_LINES) {
                const int differing = status_pixels_differing(frame, text_reference(text));
                if (least_differing < 0 || differing < least_differing) least_differing = differing;
                if (status_text_matches(frame, text_reference(text))) return true;
            }
            return false;
        },
        FRAME_TIMEOUT);
    EXPECT_TRUE(matched) << "the status line is not raylib's text at scale 1 doubled: " << least_differing
                         << " pixels of its band differ in being red";
    // raylib's text is drawn at the status line's place; the counter's is 20
    // window pixels higher.
    const Screenshot& counter = text_reference(COUNTER_TEXT);
    auto wanted = rows_holding(counter, {0, STATUS_TOP, TEXT_RIGHT, TEXT_BOTTOM}, is_status_red);
    ASSERT_TRUE(wanted) << "the text reference drew no counter text";
    wanted->first -= STATUS_TOP - FPS_TOP;
    wanted->second -= STATUS_TOP - FPS_TOP;
    const auto drawn = rows_holding(frame, {0, 0, TEXT_RIGHT, STATUS_TOP}, is_fps_colour);
    EXPECT_EQ(drawn, wanted) << "the counter spans " << rows_text(drawn) << " of the frame at scale 1's size, not "
                             << rows_text(wanted);
    quit_with_escape(*game);
}

// raylib keeps the window's size in framebuffer pixels, twice the window's
// at scale 2, and asks for it back on leaving full screen: the window must
// come back at its own size, which weston would refuse to exceed.
TEST_F(WaylandScaleTwoTest, F11AndAltEnterGiveTheWindowBackAtItsSizeWithItsTitleBar)
{
    auto game = start_game(OPEN_LAYOUT_SEED);
    ASSERT_TRUE(game);
    const ToplevelView windowed = decorated_view(*game);
    ASSERT_GT(windowed.subsurfaces, 0) << "the window has no decorations of its own";
    ASSERT_EQ(windowed.position.right - windowed.position.left, GAME_WIDTH) << box_text(windowed.position);
    ASSERT_EQ(windowed.position.bottom - windowed.position.top, GAME_HEIGHT) << box_text(windowed.position);
    for (const Toggle toggle : {Toggle{"F11", nullptr}, Toggle{"Return", "Alt_L"}}) {
        expect_full_screen_and_back(*game, windowed, toggle);
        if (HasFatalFailure()) return;
    }
    quit_with_escape(*game);
}

// libdecor's close button, the last button at the right end of the title
// bar, ends the game with 0 and saves the recording under way.
TEST_F(WaylandScaleOneTest, TheTitleBarsCloseButtonEndsTheGameAndSavesTheRecording)
{
    auto game = start_game(OPEN_LAYOUT_SEED);
    ASSERT_TRUE(game);
    const ToplevelView decorated = decorated_view(*game);
    ASSERT_FALSE(decorated.title_bar.empty()) << "the window has no title bar";
    ASSERT_TRUE(press_until_output(*game, "F12", "GIF recording started", "Control_L")) << game->output();
    std::this_thread::sleep_for(milliseconds(500));
    // weston places the window just below its panel, which covers the top of
    // the title bar: the click goes to the part of the button below the panel.
    const Box bar = decorated.title_bar;
    const int visible_top = std::max(bar.top, PANEL_BOTTOM);
    ASSERT_LT(visible_top, bar.bottom) << "the panel covers the title bar " << box_text(bar);
    weston_->click(bar.right - CLOSE_BUTTON_INSET, (visible_top + bar.bottom) / 2);

    const auto status = game->wait_for_exit();
    ASSERT_TRUE(status.has_value()) << "the close button at the title bar " << box_text(bar)
                                    << " did not end the game within " << EXIT_TIMEOUT.count() / 1000 << " s:\n"
                                    << game->output();
    EXPECT_EQ(*status, 0) << game->state() << "; output:\n" << game->output();
    EXPECT_EQ(count_of(game->output(), "INFO: SYSTEM: [screenrec000.gif] GIF recording saved successfully"), 1)
        << game->output();
    DecodedGif gif;
    expect_whole_recording(std::filesystem::path(play_folder.path) / "screenrec000.gif", gif);
}

// A logout or a crash ends the compositor under its clients. GLFW takes the
// broken connection for a request to close the window; the game tells it
// apart, saves the recording under way and ends as it does when an X server
// goes away. Where a write of the game's meets the closed socket first,
// libwayland records no error of its own: only the socket knows.
TEST_P(WaylandCompositorEndTest, TheCompositorGoingAwayWhileRecordingSavesTheRecordingAndEndsTheGameWithStatusOne)
{
    const std::string trigger = play_folder.path + "/hold-the-next-write";
    auto game = GetParam().during_write
                    ? start_game(OPEN_LAYOUT_SEED, {}, {"HELD_WRITE_TRIGGER=" + trigger}, VASK_HELD_WRITE_LIBRARY)
                    : start_game(OPEN_LAYOUT_SEED);
    ASSERT_TRUE(game);
    ASSERT_TRUE(press_until_output(*game, "F12", "GIF recording started", "Control_L")) << game->output();
    std::this_thread::sleep_for(milliseconds(1000));
    if (GetParam().during_write) {
        std::ofstream(trigger).put('\n');
        ASSERT_TRUE(wait_for_output(*game, "held_write: a write to the compositor is held", EXIT_TIMEOUT))
            << "the game wrote nothing more to the compositor (" << game->state() << "):\n"
            << game->output();
    }
    weston_->end();

    expect_saved_after_display_end(*game, "compositor", "Vask game: the Wayland display went away",
                                   std::filesystem::path(play_folder.path) / "screenrec000.gif");
}

INSTANTIATE_TEST_SUITE_P(Ends, WaylandCompositorEndTest,
                         ::testing::Values(CompositorEnd{"Killed", false}, CompositorEnd{"KilledDuringAWrite", true}),
                         [](const ::testing::TestParamInfo<CompositorEnd>& info) { return info.param.name; });

} // namespace
} // namespace game::testing
