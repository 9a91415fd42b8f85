#include "game/game.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <rlgl.h>

#include "game/capture.h"
#include "game/close_signals.h"
#include "game/command_line.h"
#include "game/full_screen.h"
#include "game/report.h"
#include "game/scientific_float.h"
#include "game/tiles.h"
#include "game/version.h"
#include "game/window_icon.h"
#include "game/window_scale.h"
#include "game/window_system.h"

namespace game {

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// Appends text to a fixed buffer, cutting it off so that a NUL always fits.
struct TextWriter {
    char* data;
    std::size_t size;   // bytes, the NUL included
    std::size_t length; // bytes written so far
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------
Camera2D camera;
// Window pixels per layout pixel (see window_pixel_scale): the camera's zoom
// and the text are scaled by it, so that the view is the same at any scale.
static float view_scale = 1.0f;

static char status_buffers[STATUS_BUFFER_COUNT][STATUS_BUFFER_SIZE];
static int next_status_buffer;

// ---------------------------------------------------------------------------
// Text formatting
// ---------------------------------------------------------------------------

static void append(TextWriter& writer, std::string_view text)
{
    for (char c : text) {
        if (writer.length + 1 >= writer.size) break;
        writer.data[writer.length++] = c;
    }
    if (writer.size > 0) writer.data[writer.length] = '\0';
}

static void append_repeated(TextWriter& writer, char c, int count)
{
    for (int i = 0; i < count; i++) append(writer, std::string_view(&c, 1));
}

std::size_t format_float(char* out, std::size_t size, float value)
{
    TextWriter writer = {out, size, 0};
    if (size > 0) out[0] = '\0';

    // Scientific form gives the shortest round-trip digits of the float itself:
    // "[-]d[.ddd]e±XX", or "inf" / "nan".
    char scientific[48];
    const auto [end, error] = scientific_float(scientific, scientific + sizeof scientific, value);
    const std::string_view text(scientific, error == std::errc{} ? end - scientific : 0);
    const std::size_t e_at = text.find('e');
    if (e_at == std::string_view::npos) {
        append(writer, text);
        return writer.length;
    }

    const bool negative = text.front() == '-';
    char digits[16] = {};
    int digit_count = 0;
    for (char c : text.substr(negative ? 1 : 0, e_at - (negative ? 1 : 0))) {
        if (c != '.' && digit_count < static_cast<int>(sizeof digits)) digits[digit_count++] = c;
    }
    int exponent = 0;
    std::from_chars(text.data() + e_at + (text[e_at + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);

    if (digit_count == 0 || digits[0] == '0') { // zero, of either sign
        append(writer, "0");
        return writer.length;
    }
    if (negative) append(writer, "-");

    const std::string_view all(digits, digit_count);
    if (exponent < -4 || exponent >= 6) {
        append(writer, all.substr(0, 1));
        if (digit_count > 1) {
            append(writer, ".");
            append(writer, all.substr(1));
        }
        append(writer, exponent >= 0 ? "e+" : "e-");
        const int magnitude = exponent >= 0 ? exponent : -exponent;
        if (magnitude < 10) append(writer, "0");
        char number[8];
        const auto written = std::to_chars(number, number + sizeof number, magnitude);
        append(writer, std::string_view(number, written.ptr - number));
    } else if (exponent >= 0) {
        const int units = exponent + 1; // digits before the point
        append(writer, all.substr(0, units));
        append_repeated(writer, '0', units - digit_count);
        if (digit_count > units) {
            append(writer, ".");
            append(writer, all.substr(units));
        }
    } else {
        append(writer, "0.");
        append_repeated(writer, '0', -exponent - 1);
        append(writer, all);
    }
    return writer.length;
}

const char* tile_type_name(TileType type)
{
    switch (type) {
    case NOTHING: return "NOTHING";
    case WALL: return "WALL";
    case DOOR: return "DOOR";
    case FLOOR: return "FLOOR";
    }
    return "?";
}

const char* interact_mode_name(InteractMode mode)
{
    switch (mode) {
    case INTERACT: return "INTERACT";
    case ATTACK: return "ATTACK";
    }
    return "?";
}

static void append_value(TextWriter& writer, float value)
{
    char number[48];
    const std::size_t length = format_float(number, sizeof number, value);
    append(writer, std::string_view(number, length));
}

static void append_value(TextWriter& writer, Vector2 pair)
{
    append(writer, "[");
    append_value(writer, pair.x);
    append(writer, ", ");
    append_value(writer, pair.y);
    append(writer, "]");
}

static void append_value(TextWriter& writer, TileType type)
{
    append(writer, tile_type_name(type));
}

static void append_value(TextWriter& writer, InteractMode mode)
{
    append(writer, interact_mode_name(mode));
}

// Copies `pattern` up to its next "%v" and returns what follows that placeholder.
static std::string_view copy_to_placeholder(TextWriter& writer, std::string_view pattern)
{
    const std::size_t at = pattern.find("%v");
    append(writer, pattern.substr(0, at));
    return at == std::string_view::npos ? std::string_view() : pattern.substr(at + 2);
}

// Replaces each "%v" of `pattern` by the text of the next value, in order.
template <typename... Values>
static void fill_template(TextWriter& writer, std::string_view pattern, const Values&... values)
{
    ((pattern = copy_to_placeholder(writer, pattern), append_value(writer, values)), ...);
    append(writer, pattern);
}

const char* format_status_line(Vector2 cell, TileType type, InteractMode mode)
{
    char* buffer = status_buffers[next_status_buffer];
    next_status_buffer = (next_status_buffer + 1) % STATUS_BUFFER_COUNT;
    std::memset(buffer, 0, STATUS_BUFFER_SIZE);
    TextWriter writer = {buffer, STATUS_BUFFER_SIZE, 0};
    fill_template(writer, STATUS_TEMPLATE, cell, type, mode);
    return buffer;
}

// ---------------------------------------------------------------------------
// Shell
// ---------------------------------------------------------------------------

Vector2 camera_offset_for_window(int width, int height)
{
    return {static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f};
}

// The centre of the player's cell, in world pixels.
static Vector2 camera_target_for(const Player& player)
{
    return {player.position.x + CAMERA_TARGET_SHIFT.x, player.position.y + CAMERA_TARGET_SHIFT.y};
}

// The camera centred in the window's pixels and zoomed by its scale; the
// pointer read in the same pixels (GLFW gives it in the window's size, which
// is in pixels on X11).
static void fit_view_to_window()
{
    view_scale = window_pixel_scale();
    camera.offset = camera_offset_for_window(GetScreenWidth(), GetScreenHeight());
    camera.zoom = CAMERA_ZOOM * view_scale;
    const float pointer_scale = framebuffer_scale();
    SetMouseScale(pointer_scale, pointer_scale);
}

void handle_window_resize()
{
    if (!IsWindowResized()) return;
    fit_view_to_window();
}

void update()
{
    handle_player_input(player, world, camera);
    // A toggle's new window size reaches the camera as any resize does.
    handle_full_screen_keys();
    handle_window_resize();
    camera.target = camera_target_for(player);
}

void draw()
{
    draw_world(world);
    draw_player(player);
}

const char* status_line_for(const Player& player, const World& world)
{
    const Vector2 cell = get_player_grid_position(player);
    const Tile tile = get_grid_tile(world, vec2_to_vec2i(cell));
    return format_status_line(cell, tile.type, player.mode);
}

void draw_status_line()
{
    DrawText(status_line_for(player, world), STATUS_X, STATUS_Y, STATUS_FONT_SIZE, STATUS_COLOR);
}

void run_frame()
{
    update();
    handle_capture_keys();
    draw_frame();
}

void draw_frame()
{
    BeginDrawing();
    ClearBackground(BACKGROUND_COLOR);
    BeginMode2D(camera);
    draw();
    EndMode2D();
    rlPushMatrix();
    rlScalef(view_scale, view_scale, 1.0f);
    DrawFPS(FPS_X, FPS_Y);
    draw_status_line();
    rlPopMatrix();
    // Captures take the frame as drawn so far; the recording indicator comes after.
    capture_drawn_frame();
    EndDrawing();
}

void game_loop()
{
    // A signal from outside ends the game as the window's close does.
    while (!WindowShouldClose() && !close_signalled()) run_frame();
    // From here on nothing waits for a window event, as raylib does for a
    // minimized window: the game is ending, and the signal that ends it has
    // already been answered with the one event that woke that wait.
    SetWindowState(FLAG_WINDOW_ALWAYS_RUN);
    // A signal comes outside the window's events: what the window was sent
    // before it (a last F12 press) is read now.
    if (close_signalled()) PollInputEvents();
    // Screenshots asked for in the same events as the close, or before the
    // signal, are still taken.
    if (capture_keys_waiting()) run_frame();
}

bool open_window()
{
    InitWindow(WINDOW_WIDTH, WINDOW_HEIGHT, WINDOW_TITLE);
    if (!IsWindowReady()) return false;
    // On a scaled X11 desktop the window is made that many times larger, and
    // the view with it (window_pixel_scale); raylib's FLAG_WINDOW_HIGHDPI
    // would size it by the unrounded scale and scale every drawing and the
    // pointer by it, on Wayland too, so the game sizes it itself.
    const int scale = desktop_scale();
    if (scale > 1) SetWindowSize(WINDOW_WIDTH * scale, WINDOW_HEIGHT * scale);
    // No vsync: raylib reads FLAG_VSYNC_HINT only as it makes the window, and
    // the frame-rate target paces the frames.
    SetTargetFPS(TARGET_FPS);
    return true;
}

void start_run(std::uint32_t seed)
{
    player.position = PLAYER_START;
    player.mode = INTERACT;

    camera.target = camera_target_for(player);
    fit_view_to_window();

    // One read of the sheet's file gives both, so that they show the same sheet.
    Image sheet = read_tile_sheet();
    set_window_icons(sheet);
    load_tilemap(sheet);
    UnloadImage(sheet);
    fill_world_grid_with_nothing(world);
    place_random_trees(world, seed);
}

std::optional<std::uint32_t> choose_layout_seed(const CommandLine& line)
{
    if (!line.error.empty()) {
        report_bad_command_line(WINDOW_TITLE, line.error.c_str());
        return std::nullopt;
    }
    const std::uint32_t seed = line.seed ? *line.seed : new_layout_seed();
    report_version(WINDOW_TITLE, GAME_VERSION);
    report_layout_seed(WINDOW_TITLE, seed);
    return seed;
}

bool start_game(std::uint32_t seed, bool verbose)
{
    // raylib's information lines (about 50 as the window opens) are for
    // whoever looks into the driver or the build, not for a player; its
    // warnings and errors, and the game's own lines, are always logged.
    SetTraceLogLevel(verbose ? LOG_INFO : LOG_WARNING);
    if (!open_window()) {
        report_no_window(WINDOW_TITLE);
        return false;
    }
    start_run(seed);
    return true;
}

int main(int argc, const char* const* argv)
{
    const CommandLine line = parse_command_line(argc, argv);
    if (line.help || line.version) {
        const std::string text = line.help ? usage_text() : version_text(WINDOW_TITLE);
        return report_usage(WINDOW_TITLE, text.c_str()) ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    const std::optional<std::uint32_t> seed = choose_layout_seed(line);
    if (!seed) return BAD_ARGUMENTS_STATUS;
    choose_window_system(line.window_system);
    if (!start_game(*seed, line.verbose)) return EXIT_FAILURE;
    // Whatever else ends the process through exit() (the display gone, a
    // fatal log) saves a recording under way too, before the statics that
    // the recording uses are destroyed: they were made before this.
    std::atexit(finish_capture);
    watch_display_end(WINDOW_TITLE);
    watch_close_signals(GetWindowHandle(), finish_capture);
    game_loop();
    // A display that went away (rather than a close) ends the game with
    // status 1 here, its recording saved by the handler above.
    end_if_display_went_away(WINDOW_TITLE);
    // A recording still running is saved before the game ends.
    finish_capture();
    unload_tilemap();
    end_after_close_signal();
    // The window and its context end with the process.
    return EXIT_SUCCESS;
}

} // namespace game
