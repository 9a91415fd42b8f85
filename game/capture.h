// The capture keys: F12 saves a screenshot, Left Control + F12 starts and stops
// a GIF recording. File numbering, the recording's state, the frame delays,
// the GIF palette, the recording's file and the queue of frames waiting for
// the encoder are plain logic here; the raylib side and the encoder's thread
// live in options/own_capture/ (or options/no_capture/ in builds that leave
// capture to raylib).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <raylib.h>

#include "game/gif_encoder.h"

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
inline constexpr std::string_view SCREENSHOT_STEM = "screenshot";
inline constexpr std::string_view SCREENSHOT_EXTENSION = ".png";
inline constexpr std::string_view RECORDING_STEM = "screenrec";
inline constexpr std::string_view RECORDING_EXTENSION = ".gif";
inline constexpr int CAPTURE_NUMBER_DIGITS = 3; // at least; larger numbers take more

inline constexpr int RECORDING_FRAME_INTERVAL = 10; // game frames per GIF frame
inline constexpr int INDICATOR_BLINK_FRAMES = 15;   // game frames the indicator stays on, then off
inline constexpr int MIN_FRAME_DELAY_CS = 2;        // centiseconds; viewers slow shorter delays down

// The recording indicator, near the bottom-left corner (window pixels).
inline constexpr int INDICATOR_CIRCLE_X = 30;
inline constexpr int INDICATOR_CIRCLE_BOTTOM_OFFSET = 20; // from the window's bottom edge
inline constexpr float INDICATOR_CIRCLE_RADIUS = 10.0f;
inline constexpr int INDICATOR_TEXT_X = 50;
inline constexpr int INDICATOR_TEXT_BOTTOM_OFFSET = 25; // from the window's bottom edge
inline constexpr int INDICATOR_FONT_SIZE = 10;
inline constexpr const char* INDICATOR_TEXT = "GIF RECORDING";
inline constexpr Color INDICATOR_CIRCLE_COLOR = {190, 33, 55, 255}; // maroon
inline constexpr Color INDICATOR_TEXT_COLOR = {230, 41, 55, 255};   // red

inline constexpr int GIF_CUBE_LEVELS = 6; // per channel, for colours the game does not draw itself

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// The capture keys since the last frame read them, each press of F12 taken
// with Left Control as it was at that press.
struct CaptureKeys {
    int f12_presses;         // times F12 went down, Left Control up
    int control_f12_presses; // times F12 went down, Left Control held
};

// What one frame's capture has to do; several may hold at once.
struct CaptureStep {
    int screenshots; // files to save of this frame, one per F12 press
    bool start_recording;
    bool record_frame; // the frame goes into the recording, the starting frame included
    bool stop_recording;
};

// A recording's progress, counted in game frames.
struct RecordingState {
    bool recording;
    long frames; // game frames since the recording started, the starting frame being 0
};

// A recording being encoded into its file. Each frame is held back until the
// next one (or the stop) tells how long it was shown, then written; the file
// grows, memory does not.
struct Recording {
    GifEncoder* encoder;            // nothing while no recording runs
    std::FILE* file;                // the file reserved at the start, written frame by frame
    std::filesystem::path path;     // of `file`
    std::string name;               // of `file`, without the folder
    int width, height;              // pixels of every frame: the window's size at the start
    std::vector<std::uint8_t> held; // palette indices of the frame waiting for its delay
    bool holding;                   // `held` holds a frame
    double started;                 // seconds, on the caller's clock, when the first frame was taken
    long stamped_cs;                // centiseconds of delay given to the frames written so far
    int frames;                     // frames written whole
    long whole_bytes;               // bytes of the file up to the end of the last whole frame
    bool failed;                    // a write went wrong; `error` says how
    std::string error;
};

// How a recording ended.
struct RecordingSummary {
    std::string name; // the file's name
    bool kept;        // the file holds a GIF; false when it was removed again
    int frames;       // frames in the file
    long shown_cs;    // centiseconds: the delays of those frames added up
};

// RGBA pixels of one frame.
struct FramePixels {
    const std::uint8_t* rgba;
    int width, height; // pixels
    bool bottom_up;    // rows from the bottom up, as OpenGL reads them; else from the top down
    bool blue_first;   // BGRA; else RGBA
};

// A recorded frame waiting to be encoded.
struct QueuedFrame {
    std::vector<std::uint8_t> rgba; // room for the queue's width x height RGBA pixels, allocated with the queue
    int rows;                       // rows held, at most the queue's height
    bool bottom_up;                 // as in FramePixels
    bool blue_first;                // as in FramePixels
    double taken;                   // seconds, on the recording's clock
};

// A fixed ring of frames between the frame that records and the encoder. The
// slots are allocated once, when the recording starts; a frame that finds
// every slot taken is dropped.
struct FrameQueue {
    std::vector<QueuedFrame> slots;
    int width, height;  // pixels of every slot
    std::size_t oldest; // slot of the oldest queued frame
    std::size_t count;  // frames queued
    long dropped;       // frames that found every slot taken
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// "screenshot007.png" for stem "screenshot", number 7 and extension ".png".
std::string capture_file_name(std::string_view stem, int number, std::string_view extension);

// The lowest number whose capture name in `folder` names nothing yet: no file,
// folder or link, dangling links included.
int lowest_free_capture_number(const std::filesystem::path& folder, std::string_view stem, std::string_view extension);

// Writes `bytes` to a new file of the lowest free name in `folder`, never over
// an existing one. Returns the name written, or nothing with `error` set; a
// partly written file is removed again.
std::optional<std::string> write_new_capture_file(const std::filesystem::path& folder, std::string_view stem,
                                                  std::string_view extension, const void* bytes, std::size_t size,
                                                  std::string& error);

// The same from `first_number` on: the first number whose name is still free
// when the file is opened is taken. write_new_capture_file starts at the
// number its search found; names taken since then are passed over.
std::optional<std::string> write_capture_file_from(const std::filesystem::path& folder, std::string_view stem,
                                                   std::string_view extension, int first_number, const void* bytes,
                                                   std::size_t size, std::string& error);

// What the keys and the recording's state ask of this frame; advances the state.
// Each press of F12 alone saves a screenshot, recording or not, however many
// came since the last frame; Left Control + F12 starts or stops a recording
// (once a frame, however often it came), which takes every
// RECORDING_FRAME_INTERVAL-th frame.
CaptureStep next_capture_step(RecordingState& state, CaptureKeys keys);

// True in frames of a recording in which the indicator shows.
bool indicator_visible(const RecordingState& state);

// The delay (centiseconds) to stamp on a GIF frame that ends `seconds` after
// the first frame began, when `stamped_cs` have been stamped on the frames
// before it. Rounding does not add up, so the delays total the recorded time.
int frame_delay_cs(double seconds, long stamped_cs);

// The palette of every recording: the game's own colours first, exactly, then
// a colour cube for anything else.
const GifPalette& gif_palette();

// The palette index for a colour: the entry of the game's colour it is, or is
// within a rounding step of, and the nearest cube entry otherwise.
std::uint8_t palette_index(const GifPalette& palette, PaletteEntry color);

// Maps `count` RGBA pixels (BGRA with `blue_first`) to palette indices.
void map_to_palette(const GifPalette& palette, const std::uint8_t* rgba, std::size_t count, std::uint8_t* indices,
                    bool blue_first = false);

// Opens a new file of the lowest free name in `folder`, from `first_number`
// on, never over an existing one, for writing bytes. Returns it with `name`
// set, or nothing with `error` set.
std::FILE* open_new_capture_file(const std::filesystem::path& folder, std::string_view stem, std::string_view extension,
                                 int first_number, std::string& name, std::string& error);

// Starts a recording of `width` x `height` pixels at time `now` (seconds) into
// a new file in `folder`, reserved now and written as frames come; false, with
// `error` set, when none can be made.
bool start_recording(Recording& recording, const std::filesystem::path& folder, int width, int height, double now,
                     std::string& error);

// Adds a frame taken at `now`, and writes the frame before it. Pixels outside
// the recording's size are cut off, missing ones black; a larger frame keeps
// its top left. False, with the recording failed, when the file could not be
// written.
bool add_recording_frame(Recording& recording, FramePixels frame, double now);

// Ends the recording at `now`: the last frame and the file's end are written
// and the file closed. A recording that failed is cut back to its last whole
// frame and closed as a shorter GIF, or removed when no frame was whole; the
// result is then false, with `error` set. The recording is over afterwards.
bool stop_recording(Recording& recording, double now, RecordingSummary& summary, std::string& error);

// Allocates `slots` empty slots of `width` x `height` pixels.
void make_frame_queue(FrameQueue& queue, std::size_t slots, int width, int height);

// The slot the next frame goes into, or nothing (the frame counted as
// dropped) when every slot is taken. Only the one producer writes into it;
// commit_frame queues it, filled.
QueuedFrame* free_frame_slot(FrameQueue& queue);
void commit_frame(FrameQueue& queue);

// The oldest queued frame, or nothing; it stays queued, its slot taken, until
// release_oldest_frame.
const QueuedFrame* oldest_frame(const FrameQueue& queue);
void release_oldest_frame(FrameQueue& queue);

// The raylib side, called by the frame loop:
// reads the capture keys; call once per frame, before drawing.
void handle_capture_keys();
// The same for keys read elsewhere, such as a benchmark's.
void handle_capture_keys(CaptureKeys keys);
// True when capture keys were pressed since the last frame read them, such as
// in the events that closed the window: one frame more takes them.
bool capture_keys_waiting();
// Takes this frame's capture, then draws the indicator; call after everything
// else is drawn, before EndDrawing.
void capture_drawn_frame();
// Waits until every screenshot taken so far is written, and logs them: for a
// benchmark, whose timed frames are to start with none being written.
void wait_for_screenshots();
// Saves a recording still running and the screenshots not yet written; call
// after the frame loop.
void finish_capture();

} // namespace game
