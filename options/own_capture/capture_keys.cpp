// The capture keys in a running game: reading F12 and Left Control, taking the
// drawn frame from the window, saving the files and drawing the indicator.
// A recorded frame is read from OpenGL straight into a slot of the
// recording's queue, rows bottom up and blue first as OpenGL gives them
// fastest (the software renderer's own order: RGBA takes twice as long): no
// allocation, no copy and no flip in the frame; the encoder's thread turns
// the rows round and reads the channels in their order.
#include "game/capture.h"

#include <algorithm>

// GLFW declares the OpenGL types, and finds OpenGL's functions in the
// context it made; only glReadPixels and glPixelStorei are needed, which
// raylib does not export.
#include <GLFW/glfw3.h>
#include <rlgl.h>

#include "game/capture_files.h"
#include "options/own_capture/recording_worker.h"

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
// OpenGL 1.2's GL_BGRA, which the gl.h of Windows, stopping at 1.1, lacks.
static constexpr GLenum BGRA_FORMAT = 0x80E1;

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------
using ReadPixels = void(APIENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
using PixelStore = void(APIENTRY*)(GLenum, GLint);

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------
static RecordingState recording_state;
static CaptureStep this_frame;
static ReadPixels read_pixels = nullptr;
static PixelStore pixel_store = nullptr;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void handle_capture_keys()
{
    handle_capture_keys({IsKeyPressed(KEY_F12), IsKeyDown(KEY_LEFT_CONTROL)});
}

void handle_capture_keys(CaptureKeys keys)
{
    this_frame = next_capture_step(recording_state, keys);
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

static void take_screenshot()
{
    Image frame = LoadImageFromScreen();
    int size = 0;
    unsigned char* png = frame.data == nullptr ? nullptr : ExportImageToMemory(frame, ".png", &size);
    if (frame.data == nullptr) {
        TraceLog(LOG_WARNING, "SYSTEM: The frame could not be read for a screenshot");
    } else if (png == nullptr || size <= 0) {
        TraceLog(LOG_WARNING, "SYSTEM: Screenshot could not be encoded");
    } else {
        save_capture(SCREENSHOT_STEM, SCREENSHOT_EXTENSION, png, static_cast<std::size_t>(size), "Screenshot");
    }
    MemFree(png);
    UnloadImage(frame);
}

// One log line for a recording that ended, saved whole or not.
static void report_recording(bool saved, const RecordingSummary& summary, long dropped, const std::string& error,
                             const char* how)
{
    const double seconds = static_cast<double>(summary.shown_cs) / 100.0;
    // A file that left its name while recording is not said to be saved there.
    const std::optional<std::string> gone = recording_gone_text(summary, saved);
    if (saved && gone) {
        TraceLog(LOG_WARNING, "SYSTEM: [%s] GIF recording ended, but %s", summary.name.c_str(), gone->c_str());
    } else if (gone) {
        TraceLog(LOG_WARNING, "SYSTEM: [%s] GIF recording %s: %s; %s", summary.name.c_str(), how, error.c_str(),
                 gone->c_str());
    } else if (saved) {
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

// Finds OpenGL's functions in the current context; false when there are none.
static bool find_pixel_reading()
{
    if (read_pixels == nullptr) read_pixels = reinterpret_cast<ReadPixels>(glfwGetProcAddress("glReadPixels"));
    if (pixel_store == nullptr) pixel_store = reinterpret_cast<PixelStore>(glfwGetProcAddress("glPixelStorei"));
    return read_pixels != nullptr && pixel_store != nullptr;
}

// Reads the top left of the drawn frame into `slot`, of room for `width` x
// `height` pixels. OpenGL counts rows from the bottom.
static void read_frame_into(QueuedFrame& slot, int width, int height)
{
    const int screen_width = GetRenderWidth();
    const int screen_height = GetRenderHeight();
    const int columns = std::min(screen_width, width);
    const int rows = std::min(screen_height, height);
    // A window narrower than the recording leaves the rest of each row black.
    if (columns < width) std::fill(slot.rgba.begin(), slot.rgba.end(), 0);
    pixel_store(GL_PACK_ROW_LENGTH, width);
    read_pixels(0, screen_height - rows, columns, rows, BGRA_FORMAT, GL_UNSIGNED_BYTE, slot.rgba.data());
    pixel_store(GL_PACK_ROW_LENGTH, 0);
    slot.rows = rows;
    slot.bottom_up = true;
    slot.blue_first = true;
}

static void record()
{
    const double now = GetTime();
    if (this_frame.start_recording) {
        const int width = GetRenderWidth();
        const int height = GetRenderHeight();
        std::string name;
        std::string error;
        const bool readable = find_pixel_reading();
        if (!readable) error = "OpenGL cannot read the frame";
        if (!readable || !start_recording_worker(".", width, height, now, name, error)) {
            TraceLog(LOG_WARNING, "SYSTEM: [%s] GIF recording could not be started: %s", name.c_str(), error.c_str());
            recording_state = {};
            return;
        }
        TraceLog(LOG_INFO, "SYSTEM: [%s] GIF recording started, %ix%i", name.c_str(), width, height);
    }
    int width = 0;
    int height = 0;
    // A frame that finds the encoder behind is left out; the one before it is shown the longer.
    QueuedFrame* slot = claim_frame_slot(width, height);
    if (slot == nullptr) return;
    read_frame_into(*slot, width, height);
    slot->taken = now;
    queue_claimed_frame();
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
    }
    if (this_frame.screenshot) take_screenshot();
    if (this_frame.record_frame) record();
    if (indicator_visible(recording_state)) draw_indicator();
}

void finish_capture()
{
    end_recording();
    recording_state = {};
}

} // namespace game
