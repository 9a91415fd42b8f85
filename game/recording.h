// A GIF recording written into its file as it runs: the file is reserved at
// the start, each frame is written once the next one tells how long it was
// shown, the file a whole GIF after each, and a write that fails leaves the
// frames written whole as a shorter GIF. The file grows, memory does not. The encoder is game/gif_encoder.h;
// the thread that feeds it frames from the queue is options/own_capture/.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/gif_encoder.h"
#include "game/new_file.h"

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
inline constexpr int MIN_FRAME_DELAY_CS = 2; // centiseconds; viewers slow shorter delays down

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// A recording being encoded into its file. Each frame is held back until the
// next one (or the stop) tells how long it was shown, then written; the file
// grows, memory does not.
struct Recording {
    GifEncoder* encoder;            // nothing while no recording runs
    std::FILE* file;                // the file reserved at the start, written frame by frame
    std::filesystem::path path;     // of `file`, absolute: where it was made
    std::string name;               // of `file`, without the folder
    int width, height;              // pixels of every frame: the window's size at the start
    std::vector<std::uint8_t> held; // palette indices of the frame waiting for its delay
    bool holding;                   // `held` holds a frame
    double started;                 // seconds, on the caller's clock, when the first frame was taken
    long stamped_cs;                // centiseconds of delay given to the frames written so far
    int frames;                     // GIF frames written whole
    std::int64_t whole_bytes;       // bytes of the file up to the trailer after the last whole frame
    bool failed;                    // a write went wrong; `error` says how
    std::string error;
};

// How a recording ended.
struct RecordingSummary {
    std::string name; // the file's name
    bool kept;        // the file holds a GIF of its frames; false when it was removed again or is gone
    int frames;       // GIF frames in the file; a picture shown longer than one holds takes more
    long shown_cs;    // centiseconds: the delays of those frames added up
    FilePlace place;  // where the file was when it was closed
};

// RGBA pixels of one frame.
struct FramePixels {
    const std::uint8_t* rgba;
    int width, height; // pixels
    bool bottom_up;    // rows from the bottom up, as OpenGL reads them; else from the top down
    bool blue_first;   // BGRA; else RGBA
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The delay (centiseconds) to stamp on a GIF frame that ends `seconds` after
// the first frame began, when `stamped_cs` have been stamped on the frames
// before it. Rounding does not add up, so the delays total the recorded time.
int frame_delay_cs(double seconds, long stamped_cs);

// Starts a recording of `width` x `height` pixels at time `now` (seconds) into
// a new file in `folder`, reserved now and written as frames come; false, with
// `error` set, when none can be made.
bool start_recording(Recording& recording, const std::filesystem::path& folder, int width, int height, double now,
                     std::string& error);

// Adds a frame taken at `now`, and writes the frame before it, with the GIF's
// trailer after it. A frame shown longer than MAX_GIF_DELAY_CS is written
// again until its delays add up. Pixels outside the recording's size are cut
// off, missing ones black; a larger frame keeps its top left. False, with the
// recording failed, when the file could not be written.
bool add_recording_frame(Recording& recording, FramePixels frame, double now);

// Ends the recording at `now`: the last frame is written and the file
// closed. A recording that failed is cut back to the trailer after its last
// whole frame and closed as a shorter GIF, or removed when no frame was
// whole; the result is then false, with `error` set. Both work through the
// open file: one that has left its name (moved, or another file put at the
// name) is still cut back, and is never removed; nothing its name now holds
// is touched. The recording is over afterwards.
bool stop_recording(Recording& recording, double now, RecordingSummary& summary, std::string& error);

// What became of a recording that is no longer at its name, for its log
// line; nothing for one that is. `saved` as stop_recording said.
std::optional<std::string> recording_gone_text(const RecordingSummary& summary, bool saved);

} // namespace game
