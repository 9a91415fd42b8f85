#include "game/recording.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "game/capture_files.h"
#include "game/game.h"
#include "game/gif_palette.h"

namespace game {

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

int frame_delay_cs(double seconds, long stamped_cs)
{
    const long total = std::lround(seconds * 100.0);
    const long delay = total - stamped_cs;
    return static_cast<int>(delay < MIN_FRAME_DELAY_CS ? MIN_FRAME_DELAY_CS : delay);
}

bool start_recording(Recording& recording, const std::filesystem::path& folder, int width, int height, double now,
                     std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "the window has no size";
        return false;
    }
    // The frame's memory before the file: a recording that cannot have it leaves no file.
    std::vector<std::uint8_t> held;
    try {
        held.assign(static_cast<std::size_t>(width) * height, 0);
    } catch (const std::bad_alloc&) {
        error = std::strerror(ENOMEM);
        return false;
    }
    std::string name;
    std::FILE* file =
        open_new_capture_file(folder, RECORDING_STEM, RECORDING_EXTENSION,
                              lowest_free_capture_number(folder, RECORDING_STEM, RECORDING_EXTENSION), name, error);
    if (file == nullptr) return false;
    GifEncoder* encoder = gif_encoder_start(file, width, height, gif_palette(), error);
    const std::int64_t header_bytes = encoder == nullptr ? -1 : file_offset(file);
    if (encoder != nullptr && header_bytes < 0) {
        error = std::strerror(errno);
        std::string ignored;
        gif_encoder_finish(encoder, ignored);
        encoder = nullptr;
    }
    if (encoder == nullptr) {
        close_and_remove_if_at_name(file, folder / name);
        return false;
    }
    // The folder's path as it is now, so that a working folder renamed while
    // recording ("." follows it) is told from one that stays.
    std::error_code no_path;
    std::filesystem::path path = std::filesystem::absolute(folder / name, no_path);
    if (no_path) path = folder / name;
    recording = {encoder, file, std::move(path), name,  width, height, std::move(held), false, now,
                 0,       0,    header_bytes,    false, {}};
    return true;
}

// Writes one GIF frame of the held picture, shown `delay` centiseconds.
static bool write_held_picture(Recording& recording, int delay)
{
    if (!gif_encoder_add_frame(recording.encoder, recording.held.data(), delay, recording.error)) {
        recording.failed = true;
        return false;
    }
    const std::int64_t whole_bytes = file_offset(recording.file);
    if (whole_bytes < 0) {
        // Where the frame ends is not known: the cut-back keeps the frames before it.
        recording.error = std::strerror(errno);
        recording.failed = true;
        return false;
    }
    recording.stamped_cs += delay;
    recording.frames++;
    recording.whole_bytes = whole_bytes;
    return true;
}

// Writes the held frame, shown until `now`.
static bool write_held_frame(Recording& recording, double now)
{
    if (!recording.holding || recording.failed) return !recording.failed;
    int delay = frame_delay_cs(now - recording.started, recording.stamped_cs);
    // A delay longer than a GIF frame holds (the game stopped for minutes)
    // is shown by the same picture again, so that the delays add up.
    while (delay > MAX_GIF_DELAY_CS) {
        const int part =
            delay - MAX_GIF_DELAY_CS < MIN_FRAME_DELAY_CS ? MAX_GIF_DELAY_CS - MIN_FRAME_DELAY_CS : MAX_GIF_DELAY_CS;
        if (!write_held_picture(recording, part)) return false;
        delay -= part;
    }
    if (!write_held_picture(recording, delay)) return false;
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

// After a failed write the file may hold part of a frame after the trailer of
// the last whole one: it is cut back to that trailer, so that it is a shorter
// GIF of what was recorded until then. It is a whole GIF even when the cut
// fails, as viewers stop at the trailer. This goes through the open file,
// never its name, which may hold another file by now (the player may have
// renamed the recording and put something else there).
static void cut_back_to_whole_frames(Recording& recording)
{
    std::clearerr(recording.file);
    cut_file_to(recording.file, recording.whole_bytes);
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
    if (!good) cut_back_to_whole_frames(recording);
    summary = {recording.name, good || recording.frames > 0, recording.frames, recording.stamped_cs,
               file_place(recording.file, recording.path)};
    if (!good && recording.frames == 0) {
        // A file with no whole frame is not worth keeping, if it is still ours to remove.
        close_and_remove_if_at_name(recording.file, recording.path);
    } else if (std::fclose(recording.file) != 0 && good) {
        // Every byte went out unbuffered: a close that fails leaves the file as written.
        recording.error = std::strerror(errno);
        good = false;
    }
    if (summary.place == FILE_REMOVED || summary.place == FOLDER_REMOVED) summary.kept = false;
    if (!summary.kept) {
        summary.frames = 0;
        summary.shown_cs = 0;
    }
    if (!good) error = recording.error;
    recording = {};
    return good;
}

std::optional<std::string> recording_gone_text(const RecordingSummary& summary, bool saved)
{
    char kept[96];
    std::snprintf(kept, sizeof kept, "its %s%i frames (%.2f s) are kept where it went", saved ? "" : "first ",
                  summary.frames, static_cast<double>(summary.shown_cs) / 100.0);
    switch (summary.place) {
    case FILE_AT_NAME: return std::nullopt;
    case FILE_MOVED:
        if (summary.frames == 0) return "the file was moved while recording, and is left where it went";
        return std::string("the file was moved while recording: ") + kept;
    case FILE_REMOVED: return "the file was removed while recording: nothing is kept";
    case FOLDER_REMOVED: return "its folder was removed while recording: nothing is kept";
    }
    return std::nullopt;
}

} // namespace game
