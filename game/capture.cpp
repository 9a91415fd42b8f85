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

std::FILE* open_new_capture_file(const std::filesystem::path& folder, std::string_view stem, std::string_view extension,
                                 int first_number, std::string& name, std::string& error)
{
    // Only a file that does not exist yet is opened, so a name taken since the
    // search is never overwritten: the next one is tried.
    for (int number = first_number;; number++) {
        name = capture_file_name(stem, number, extension);
        std::FILE* file = open_new_file(folder / name);
        if (file != nullptr) return file;
        if (errno == EEXIST) continue;
        error = std::strerror(errno);
        return nullptr;
    }
}

std::optional<std::string> write_capture_file_from(const std::filesystem::path& folder, std::string_view stem,
                                                   std::string_view extension, int first_number, const void* bytes,
                                                   std::size_t size, std::string& error)
{
    std::string name;
    std::FILE* file = open_new_capture_file(folder, stem, extension, first_number, name, error);
    if (file == nullptr) return std::nullopt;
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    const int write_errno = errno;
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return name;
    error = std::strerror(written ? errno : write_errno);
    std::error_code ignored;
    std::filesystem::remove(folder / name, ignored);
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Recording
// ---------------------------------------------------------------------------

CaptureStep next_capture_step(RecordingState& state, CaptureKeys keys)
{
    CaptureStep step = {};
    const bool toggle = keys.control_f12_presses > 0;
    step.screenshots = keys.f12_presses;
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

void map_to_palette(const GifPalette& palette, const std::uint8_t* rgba, std::size_t count, std::uint8_t* indices,
                    bool blue_first)
{
    if (count == 0) return;
    const int red = blue_first ? 2 : 0;
    const int blue = 2 - red;
    // Frames are mostly long runs of one colour: the last answer is kept.
    PaletteEntry last = {rgba[red], rgba[1], rgba[blue]};
    std::uint8_t last_index = palette_index(palette, last);
    for (std::size_t i = 0; i < count; i++) {
        const PaletteEntry color = {rgba[4 * i + red], rgba[4 * i + 1], rgba[4 * i + blue]};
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

// A GIF's last byte, after its last frame.
static constexpr char GIF_TRAILER = 0x3b;

bool start_recording(Recording& recording, const std::filesystem::path& folder, int width, int height, double now,
                     std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "the window has no size";
        return false;
    }
    std::string name;
    std::FILE* file =
        open_new_capture_file(folder, RECORDING_STEM, RECORDING_EXTENSION,
                              lowest_free_capture_number(folder, RECORDING_STEM, RECORDING_EXTENSION), name, error);
    if (file == nullptr) return false;
    GifEncoder* encoder = gif_encoder_start(file, width, height, gif_palette(), error);
    if (encoder == nullptr) {
        std::fclose(file);
        std::error_code ignored;
        std::filesystem::remove(folder / name, ignored);
        return false;
    }
    recording = {encoder, file, folder / name, name, width, height, {}, false, now, 0, 0, std::ftell(file), false, {}};
    recording.held.assign(static_cast<std::size_t>(width) * height, 0);
    return true;
}

// Writes the held frame, shown until `now`.
static bool write_held_frame(Recording& recording, double now)
{
    if (!recording.holding || recording.failed) return !recording.failed;
    const int delay = frame_delay_cs(now - recording.started, recording.stamped_cs);
    if (!gif_encoder_add_frame(recording.encoder, recording.held.data(), delay, recording.error)) {
        recording.failed = true;
        return false;
    }
    recording.stamped_cs += delay;
    recording.frames++;
    recording.whole_bytes = std::ftell(recording.file);
    recording.holding = false;
    return true;
}

bool add_recording_frame(Recording& recording, FramePixels frame, double now)
{
    if (!write_held_frame(recording, now)) return false;
    const GifPalette& palette = gif_palette();
    const int black = palette_index(palette, entry_of(BACKGROUND_COLOR));
    const int shared_width = frame.width < recording.width ? frame.width : recording.width;
    const int shared_height = frame.height < recording.height ? frame.height : recording.height;
    for (int y = 0; y < recording.height; y++) {
        std::uint8_t* row = recording.held.data() + static_cast<std::size_t>(y) * recording.width;
        int filled = 0;
        if (y < shared_height) {
            const int source_row = frame.bottom_up ? frame.height - 1 - y : y;
            map_to_palette(palette, frame.rgba + static_cast<std::size_t>(source_row) * frame.width * 4, shared_width,
                           row, frame.blue_first);
            filled = shared_width;
        }
        std::memset(row + filled, black, recording.width - filled);
    }
    recording.holding = true;
    return true;
}

// After a failed write the file ends in part of a frame: it is cut back to the
// last whole frame and given its end, so that it is a shorter GIF of what was
// recorded until then. A file with no whole frame is not worth keeping.
static bool keep_whole_frames(const Recording& recording)
{
    if (recording.frames == 0) return false;
    std::error_code error;
    std::filesystem::resize_file(recording.path, static_cast<std::uintmax_t>(recording.whole_bytes), error);
    if (error) return false;
    std::FILE* file = open_existing_file(recording.path);
    if (file == nullptr) return false;
    const bool ended = std::fseek(file, recording.whole_bytes, SEEK_SET) == 0 && std::fputc(GIF_TRAILER, file) != EOF;
    return std::fclose(file) == 0 && ended;
}

bool stop_recording(Recording& recording, double now, RecordingSummary& summary, std::string& error)
{
    bool good = write_held_frame(recording, now);
    if (good && !gif_encoder_finish(recording.encoder, recording.error)) {
        recording.failed = true;
        good = false;
    } else if (!good) {
        std::string ignored;
        gif_encoder_finish(recording.encoder, ignored);
    }
    if (std::fclose(recording.file) != 0 && good) {
        recording.error = std::strerror(errno);
        recording.failed = true;
        good = false;
    }
    summary = {recording.name, true, recording.frames, recording.stamped_cs};
    if (!good) {
        error = recording.error;
        summary.kept = keep_whole_frames(recording);
        if (!summary.kept) {
            std::error_code ignored;
            std::filesystem::remove(recording.path, ignored);
            summary.frames = 0;
            summary.shown_cs = 0;
        }
    }
    recording = {};
    return good;
}

// ---------------------------------------------------------------------------
// The frame queue
// ---------------------------------------------------------------------------

void make_frame_queue(FrameQueue& queue, std::size_t slots, int width, int height)
{
    queue = {std::vector<QueuedFrame>(slots), width, height, 0, 0, 0};
    for (QueuedFrame& slot : queue.slots) slot.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
}

QueuedFrame* free_frame_slot(FrameQueue& queue)
{
    if (queue.count == queue.slots.size()) {
        queue.dropped++;
        return nullptr;
    }
    return &queue.slots[(queue.oldest + queue.count) % queue.slots.size()];
}

void commit_frame(FrameQueue& queue)
{
    queue.count++;
}

const QueuedFrame* oldest_frame(const FrameQueue& queue)
{
    return queue.count == 0 ? nullptr : &queue.slots[queue.oldest];
}

void release_oldest_frame(FrameQueue& queue)
{
    if (queue.count == 0) return;
    queue.oldest = (queue.oldest + 1) % queue.slots.size();
    queue.count--;
}

} // namespace game
