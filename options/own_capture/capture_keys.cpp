// The capture keys in a running game: reading F12 and Left Control, taking the
// drawn frame from the window, saving the files and drawing the indicator.
#include "game/capture.h"

#include <rlgl.h>

namespace game {

static RecordingState recording_state;
static Recording recording;
static CaptureStep this_frame;

void handle_capture_keys()
{
    this_frame = next_capture_step(recording_state, {IsKeyPressed(KEY_F12), IsKeyDown(KEY_LEFT_CONTROL)});
}

// Saves a finished capture into the working directory, with one log line.
static void save_capture(std::string_view stem, std::string_view extension, const void* bytes, std::size_t size,
                         const char* what)
{
    std::string error;
    const auto name = write_new_capture_file(".", stem, extension, bytes, size, error);
    if (name) {
        TraceLog(LOG_INFO, "SYSTEM: [%s] %s saved successfully", name->c_str(), what);
    } else {
        const std::string wanted = capture_file_name(stem, lowest_free_capture_number(".", stem, extension), extension);
        TraceLog(LOG_WARNING, "SYSTEM: [%s] %s could not be saved: %s", wanted.c_str(), what, error.c_str());
    }
}

static void take_screenshot(const Image& frame)
{
    int size = 0;
    unsigned char* png = ExportImageToMemory(frame, ".png", &size);
    if (png == nullptr || size <= 0) {
        TraceLog(LOG_WARNING, "SYSTEM: Screenshot could not be encoded");
    } else {
        save_capture(SCREENSHOT_STEM, SCREENSHOT_EXTENSION, png, static_cast<std::size_t>(size), "Screenshot");
    }
    MemFree(png);
}

// Ends the recording and saves it; a recording that failed on the way is only dropped.
static void end_recording()
{
    if (recording.encoder == nullptr) return;
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (stop_recording(recording, GetTime(), bytes, error)) {
        save_capture(RECORDING_STEM, RECORDING_EXTENSION, bytes.data(), bytes.size(), "GIF recording");
    } else {
        TraceLog(LOG_WARNING, "SYSTEM: GIF recording could not be finished: %s", error.c_str());
    }
}

// A recording that cannot go on is dropped with one warning; the game goes on.
static void record(const Image& frame)
{
    std::string error;
    if (this_frame.start_recording) {
        if (!start_recording(recording, frame.width, frame.height, GetTime(), error)) {
            TraceLog(LOG_WARNING, "SYSTEM: GIF recording could not be started: %s", error.c_str());
            recording_state = {};
            return;
        }
        TraceLog(LOG_INFO, "SYSTEM: GIF recording started, %ix%i", frame.width, frame.height);
    }
    if (recording.encoder == nullptr) return;
    if (!add_recording_frame(recording, static_cast<const std::uint8_t*>(frame.data), frame.width, frame.height,
                             GetTime(), error)) {
        TraceLog(LOG_WARNING, "SYSTEM: GIF recording dropped: %s", error.c_str());
        std::vector<std::uint8_t> ignored;
        stop_recording(recording, GetTime(), ignored, error);
        recording_state = {};
    }
}

static void draw_indicator()
{
    const int height = GetScreenHeight();
    DrawCircle(INDICATOR_CIRCLE_X, height - INDICATOR_CIRCLE_BOTTOM_OFFSET, INDICATOR_CIRCLE_RADIUS,
               INDICATOR_CIRCLE_COLOR);
    DrawText(INDICATOR_TEXT, INDICATOR_TEXT_X, height - INDICATOR_TEXT_BOTTOM_OFFSET, INDICATOR_FONT_SIZE,
             INDICATOR_TEXT_COLOR);
}

void capture_drawn_frame()
{
    if (this_frame.stop_recording) end_recording();
    if (this_frame.screenshot || this_frame.record_frame) {
        // Everything drawn so far reaches the frame buffer before it is read.
        rlDrawRenderBatchActive();
        Image frame = LoadImageFromScreen();
        if (frame.data == nullptr) {
            TraceLog(LOG_WARNING, "SYSTEM: The frame could not be read for a capture");
            // A recording with no first frame does not start.
            if (this_frame.start_recording) recording_state = {};
        } else {
            if (this_frame.screenshot) take_screenshot(frame);
            if (this_frame.record_frame) record(frame);
        }
        UnloadImage(frame);
    }
    if (indicator_visible(recording_state)) draw_indicator();
}

void finish_capture()
{
    end_recording();
    recording_state = {};
}

} // namespace game
