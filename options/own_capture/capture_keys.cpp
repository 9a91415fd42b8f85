// The capture keys in a running game: reading F12 and Left Control, taking the
// drawn frame from the window, saving the files and drawing the indicator.
#include "game/capture.h"

#include <rlgl.h>

#include "options/own_capture/recording_worker.h"

namespace game {

static RecordingState recording_state;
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

// One log line for a recording that ended, saved whole or not.
static void report_recording(bool saved, const RecordingSummary& summary, long dropped, const std::string& error,
                             const char* how)
{
    const double seconds = static_cast<double>(summary.shown_cs) / 100.0;
    if (saved) {
        TraceLog(LOG_INFO, "SYSTEM: [%s] GIF recording saved successfully: %i frames, %.2f s, %li dropped",
                 summary.name.c_str(), summary.frames, seconds, dropped);
    } else if (summary.kept) {
        TraceLog(LOG_WARNING, "SYSTEM: [%s] GIF recording %s: %s; the first %i frames (%.2f s) are kept",
                 summary.name.c_str(), how, error.c_str(), summary.frames, seconds);
    } else {
        TraceLog(LOG_WARNING, "SYSTEM: [%s] GIF recording %s: %s; no frame was written whole, the file is removed",
                 summary.name.c_str(), how, error.c_str());
    }
}

// Ends the recording under way and saves it.
static void end_recording()
{
    if (!recording_worker_running()) return;
    RecordingSummary summary;
    long dropped = 0;
    std::string error;
    const bool saved = stop_recording_worker(GetTime(), summary, dropped, error);
    report_recording(saved, summary, dropped, error, "could not be saved");
}

// A recording whose file could not be written stops with one warning; the game goes on.
static void check_recording()
{
    RecordingSummary summary;
    long dropped = 0;
    std::string error;
    if (!recording_worker_failed(summary, dropped, error)) return;
    report_recording(false, summary, dropped, error, "stopped, the file could not be written");
    recording_state = {};
}

static void record(const Image& frame)
{
    const double now = GetTime();
    if (this_frame.start_recording) {
        std::string name;
        std::string error;
        if (!start_recording_worker(".", frame.width, frame.height, now, name, error)) {
            TraceLog(LOG_WARNING, "SYSTEM: [%s] GIF recording could not be started: %s", name.c_str(), error.c_str());
            recording_state = {};
            return;
        }
        TraceLog(LOG_INFO, "SYSTEM: [%s] GIF recording started, %ix%i", name.c_str(), frame.width, frame.height);
    }
    // A frame that finds the encoder behind is left out; the one before it is shown the longer.
    hand_frame_to_worker(static_cast<const std::uint8_t*>(frame.data), frame.width, frame.height, now);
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
    check_recording();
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
