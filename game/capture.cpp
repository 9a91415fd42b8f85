#include "game/capture.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <system_error>

#include "game/game.h"
#include "game/gif_encoder.h"
#include "game/new_file.h"
#include "game/player.h"
#include "game/tiles.h"

namespace game {

// ---------------------------------------------------------------------------
// File names
// ---------------------------------------------------------------------------

std::string capture_file_name(std::string_view stem, int number, std::string_view extension)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*d", CAPTURE_NUMBER_DIGITS, number);
    std::string name(stem);
    name += digits;
    name += extension;
    return name;
}

int lowest_free_capture_number(const std::filesystem::path& folder, std::string_view stem, std::string_view extension)
{
    for (int number = 0;; number++) {
        std::error_code error;
        const auto status = std::filesystem::symlink_status(folder / capture_file_name(stem, number, extension), error);
        // An unreadable folder is reported when the file is opened.
        if (!std::filesystem::exists(status)) return number;
    }
}

std::optional<std::string> write_new_capture_file(const std::filesystem::path& folder, std::string_view stem,
                                                  std::string_view extension, const void* bytes, std::size_t size,
                                                  std::string& error)
{
    return write_capture_file_from(folder, stem, extension, lowest_free_capture_number(folder, stem, extension), bytes,
                                   size, error);
}

std::optional<std::string> write_capture_file_from(const std::filesystem::path& folder, std::string_view stem,
                                                   std::string_view extension, int first_number, const void* bytes,
                                                   std::size_t size, std::string& error)
{
    // Only a file that does not exist yet is opened, so a name taken since the
    // search is never overwritten: the next one is tried.
    for (int number = first_number;; number++) {
        const std::string name = capture_file_name(stem, number, extension);
        const std::filesystem::path path = folder / name;
        std::FILE* file = open_new_file(path);
        if (file == nullptr) {
            if (errno == EEXIST) continue;
            error = std::strerror(errno);
            return std::nullopt;
        }
        const bool written = std::fwrite(bytes, 1, size, file) == size;
        const int write_errno = errno;
        const bool closed = std::fclose(file) == 0;
        if (written && closed) return name;
        error = std::strerror(written ? errno : write_errno);
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------
// Recording
// ---------------------------------------------------------------------------

CaptureStep next_capture_step(RecordingState& state, CaptureKeys keys)
{
    CaptureStep step = {};
    const bool toggle = keys.f12_pressed && keys.left_control_down;
    step.screenshot = keys.f12_pressed && !keys.left_control_down;
    if (!state.recording) {
        if (toggle) {
            state = {true, 0};
            step.start_recording = true;
            step.record_frame = true;
        }
        return step;
    }
    if (toggle) {
        state = {false, 0};
        step.stop_recording = true;
        return step;
    }
    state.frames++;
    step.record_frame = state.frames % RECORDING_FRAME_INTERVAL == 0;
    return step;
}

bool indicator_visible(const RecordingState& state)
{
    return state.recording && (state.frames / INDICATOR_BLINK_FRAMES) % 2 == 0;
}

int frame_delay_cs(double seconds, long stamped_cs)
{
    const long total = std::lround(seconds * 100.0);
    const long delay = total - stamped_cs;
    return static_cast<int>(delay < MIN_FRAME_DELAY_CS ? MIN_FRAME_DELAY_CS : delay);
}

// ---------------------------------------------------------------------------
// Palette
// ---------------------------------------------------------------------------

// The greys of the tile sheet; the tints multiply them.
static constexpr int SHEET_SHADES[] = {255, 210, 170};
// raylib's counter colours for good, warning and low frame rates.
static constexpr Color FPS_COLORS[] = {LIME, ORANGE, RED};
// A colour this close to one of the game's, channel by channel, is that colour
// drawn with another rounding.
static constexpr int ROUNDING_SLACK = 2;

// Background, two tints in every shade, the status text and the counter, then the cube.
static constexpr int MOST_EXACT_COLORS =
    1 + 2 * static_cast<int>(std::size(SHEET_SHADES)) + 1 + static_cast<int>(std::size(FPS_COLORS));
static_assert(MOST_EXACT_COLORS + GIF_CUBE_LEVELS * GIF_CUBE_LEVELS * GIF_CUBE_LEVELS <= GIF_PALETTE_SIZE);

static PaletteEntry entry_of(Color c)
{
    return {c.r, c.g, c.b};
}

static PaletteEntry shaded(Color tint, int shade)
{
    const auto channel = [shade](unsigned char value) {
        return static_cast<std::uint8_t>((value * shade + 127) / 255);
    };
    return {channel(tint.r), channel(tint.g), channel(tint.b)};
}

static bool same(PaletteEntry a, PaletteEntry b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

static void add_exact(GifPalette& palette, PaletteEntry color)
{
    for (int i = 0; i < palette.exact_count; i++) {
        if (same(palette.colors[i], color)) return;
    }
    palette.colors[palette.exact_count++] = color;
}

static GifPalette make_gif_palette()
{
    GifPalette palette = {};
    add_exact(palette, entry_of(BACKGROUND_COLOR));
    for (int shade : SHEET_SHADES) {
        add_exact(palette, shaded(tree_tile.color, shade));
        add_exact(palette, shaded(PLAYER_TINT, shade));
    }
    add_exact(palette, entry_of(STATUS_COLOR));
    for (Color c : FPS_COLORS) add_exact(palette, entry_of(c));

    int next = palette.exact_count;
    for (int r = 0; r < GIF_CUBE_LEVELS; r++) {
        for (int g = 0; g < GIF_CUBE_LEVELS; g++) {
            for (int b = 0; b < GIF_CUBE_LEVELS; b++) {
                const auto level = [](int i) { return static_cast<std::uint8_t>(i * 255 / (GIF_CUBE_LEVELS - 1)); };
                palette.colors[next++] = {level(r), level(g), level(b)};
            }
        }
    }
    return palette;
}

const GifPalette& gif_palette()
{
    static const GifPalette palette = make_gif_palette();
    return palette;
}

static int cube_step(std::uint8_t value)
{
    return (value * (GIF_CUBE_LEVELS - 1) + 127) / 255;
}

std::uint8_t palette_index(const GifPalette& palette, PaletteEntry color)
{
    for (int i = 0; i < palette.exact_count; i++) {
        const PaletteEntry e = palette.colors[i];
        if (std::abs(e.r - color.r) <= ROUNDING_SLACK && std::abs(e.g - color.g) <= ROUNDING_SLACK &&
            std::abs(e.b - color.b) <= ROUNDING_SLACK) {
            return static_cast<std::uint8_t>(i);
        }
    }
    const int cube = (cube_step(color.r) * GIF_CUBE_LEVELS + cube_step(color.g)) * GIF_CUBE_LEVELS + cube_step(color.b);
    return static_cast<std::uint8_t>(palette.exact_count + cube);
}

void map_to_palette(const GifPalette& palette, const std::uint8_t* rgba, std::size_t count, std::uint8_t* indices)
{
    if (count == 0) return;
    // Frames are mostly long runs of one colour: the last answer is kept.
    PaletteEntry last = {rgba[0], rgba[1], rgba[2]};
    std::uint8_t last_index = palette_index(palette, last);
    for (std::size_t i = 0; i < count; i++) {
        const PaletteEntry color = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]};
        if (!same(color, last)) {
            last = color;
            last_index = palette_index(palette, color);
        }
        indices[i] = last_index;
    }
}

// ---------------------------------------------------------------------------
// Encoding a recording
// ---------------------------------------------------------------------------

bool start_recording(Recording& recording, int width, int height, double now, std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "the window has no size";
        return false;
    }
    GifEncoder* encoder = gif_encoder_start(width, height, gif_palette(), error);
    if (encoder == nullptr) return false;
    recording = {encoder, width, height, {}, false, now, 0, 0};
    recording.held.assign(static_cast<std::size_t>(width) * height, 0);
    return true;
}

// Writes the held frame, shown until `now`.
static bool write_held_frame(Recording& recording, double now, std::string& error)
{
    if (!recording.holding) return true;
    const int delay = frame_delay_cs(now - recording.started, recording.stamped_cs);
    if (!gif_encoder_add_frame(recording.encoder, recording.held.data(), delay, error)) return false;
    recording.stamped_cs += delay;
    recording.frames++;
    recording.holding = false;
    return true;
}

bool add_recording_frame(Recording& recording, const std::uint8_t* rgba, int width, int height, double now,
                         std::string& error)
{
    if (recording.encoder == nullptr) {
        error = "no recording runs";
        return false;
    }
    if (!write_held_frame(recording, now, error)) return false;
    const GifPalette& palette = gif_palette();
    const int black = palette_index(palette, entry_of(BACKGROUND_COLOR));
    const int shared_width = width < recording.width ? width : recording.width;
    for (int y = 0; y < recording.height; y++) {
        std::uint8_t* row = recording.held.data() + static_cast<std::size_t>(y) * recording.width;
        int filled = 0;
        if (y < height) {
            map_to_palette(palette, rgba + static_cast<std::size_t>(y) * width * 4, shared_width, row);
            filled = shared_width;
        }
        std::memset(row + filled, black, recording.width - filled);
    }
    recording.holding = true;
    return true;
}

bool stop_recording(Recording& recording, double now, std::vector<std::uint8_t>& bytes, std::string& error)
{
    bool good = write_held_frame(recording, now, error);
    std::string finish_error;
    const bool finished = gif_encoder_finish(recording.encoder, bytes, finish_error);
    if (good && !finished) error = finish_error;
    good = good && finished;
    recording = {};
    return good;
}

} // namespace game
