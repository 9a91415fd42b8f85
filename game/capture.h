// The capture keys: F12 saves a screenshot, Left Control + F12 starts and stops
// a GIF recording. What a frame's keys ask for (the capture step) and when the
// recording indicator shows are plain logic here, so that tests can call them;
// reading the keys, taking the frame and drawing the indicator are raylib's
// side, in options/own_capture/ (or options/no_capture/ in builds that leave
// capture to raylib). The files, the palette, the recording and its queue of
// frames have files of their own: capture_files, gif_palette, recording and
// frame_queue.
#pragma once

#include <raylib.h>

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
inline constexpr int RECORDING_FRAME_INTERVAL = 10; // game frames per GIF frame
inline constexpr int INDICATOR_BLINK_FRAMES = 15;   // game frames the indicator stays on, then off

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

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// What the keys and the recording's state ask of this frame; advances the state.
// Each press of F12 alone saves a screenshot, recording or not, however many
// came since the last frame; Left Control + F12 starts or stops a recording
// (once a frame, however often it came), which takes every
// RECORDING_FRAME_INTERVAL-th frame.
CaptureStep next_capture_step(RecordingState& state, CaptureKeys keys);

// True in frames of a recording in which the indicator shows.
bool indicator_visible(const RecordingState& state);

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
