// The capture keys in a running game: reading F12 and Left Control, taking the
// drawn frame from the window, saving the files and drawing the indicator.
// A recorded frame, or a screenshot, is read from OpenGL straight into a slot
// of its queue, rows bottom up and blue first as OpenGL gives them fastest
// (the software renderer's own order: RGBA takes twice as long): no
// allocation, no copy and no flip in the frame; the recording's encoder
// thread, or the screenshot thread, turns the rows round and reads the
// channels in their order, and writes the file.
//
// F12 presses are counted as GLFW reports them, each one with Left Control as
// it was at that moment, rather than read as raylib's pressed state, which is
// one a frame, none for a press and release within one frame's events, and
// takes Left Control as it is when the frame reads the keys; raylib's queue
// of pressed keys holds 16 a frame. The count goes in front of raylib's own
// key callback, which still gets every key.
#include "game/capture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>

// GLFW declares the OpenGL types, and finds OpenGL's functions in the
// context it made; only glReadPixels and glPixelStorei are needed, which
// raylib does not export.
#include <GLFW/glfw3.h>
#include <rlgl.h>

#include "game/capture_files.h"
#include "game/log.h"
#include "options/own_capture/recording_worker.h"
#include "options/own_capture/screenshot_worker.h"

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
// The capture keys since the last frame read them, counted by
// count_key_presses on the frame loop's thread, in raylib's event polling.
static CaptureKeys presses = {0, 0};
static bool left_control_held = false;
static bool counting_presses = false;
static GLFWkeyfun raylib_key_callback = nullptr;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

static void count_key_presses(GLFWwindow* window, int key, int scancode, int action, int mods)
{
    if (key == GLFW_KEY_LEFT_CONTROL) left_control_held = action != GLFW_RELEASE;
    if (key == GLFW_KEY_F12 && action == GLFW_PRESS) {
        (left_control_held ? presses.control_f12_presses : presses.f12_presses)++;
    }
    if (raylib_key_callback != nullptr) raylib_key_callback(window, key, scancode, action, mods);
}

// Puts the count in front of raylib's key callback, once the window is there.
static void start_counting_presses()
{
    if (counting_presses) return;
    GLFWwindow* window = glfwGetCurrentContext();
    if (window == nullptr) return;
    left_control_held = glfwGetKey(window, GLFW_KEY_LEFT_CONTROL) == GLFW_PRESS;
    raylib_key_callback = glfwSetKeyCallback(window, count_key_presses);
    counting_presses = true;
}

void handle_capture_keys()
{
    start_counting_presses();
    if (counting_presses) {
        handle_capture_keys(std::exchange(presses, {0, 0}));
        return;
    }
    // Without a GLFW window (never in these builds) raylib's state is all there is.
    const int pressed = IsKeyPressed(KEY_F12) ? 1 : 0;
    const bool control = IsKeyDown(KEY_LEFT_CONTROL);
    handle_capture_keys({control ? 0 : pressed, control ? pressed : 0});
}

bool capture_keys_waiting()
{
    return presses.f12_presses > 0 || presses.control_f12_presses > 0;
}

void handle_capture_keys(CaptureKeys keys)
{
    this_frame = next_capture_step(recording_state, keys);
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
        log_info(TextFormat("SYSTEM: [%s] GIF recording saved successfully: %i frames, %.2f s, %li dropped, as %s",
                            summary.name.c_str(), summary.frames, seconds, dropped,
                            capture_file_path(summary.name).c_str()));
    } else if (summary.kept) {
        TraceLog(LOG_WARNING, "SYSTEM: [%s] GIF recording %s: %s; the first %i frames (%.2f s) are kept",
                 summary.name.c_str(), how, error.c_str(), summary.frames, seconds);
    } else {
        TraceLog(LOG_WARNING, "SYSTEM: [%s] GIF recording %s: %s; no frame was written whole, the file is removed",
                 summary.name.c_str(), how, error.c_str());
    }
}

// Ends the recording under way and saves it. With no memory left for the
// summary's words, the file, whole after every frame, is as the worker left
// it.
static void end_recording()
{
    if (!recording_worker_running()) return;
    try {
        RecordingSummary summary;
        long dropped = 0;
        std::string error;
        const bool saved = stop_recording_worker(GetTime(), summary, dropped, error);
        report_recording(saved, summary, dropped, error, "could not be saved");
    } catch (const std::bad_alloc&) {
        TraceLog(LOG_WARNING, "SYSTEM: GIF recording ended, but its summary found no memory: %s",
                 std::strerror(ENOMEM));
    }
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

// Reads the drawn frame into a slot of the screenshot queue, to be saved
// `files` times by the screenshot thread.
static void take_screenshots(int files)
{
    const int width = GetRenderWidth();
    const int height = GetRenderHeight();
    std::string error;
    ScreenshotSlot* slot = nullptr;
    if (!find_pixel_reading()) {
        error = "OpenGL cannot read the frame";
    } else if (width <= 0 || height <= 0) {
        error = "the window has no size";
    } else {
        slot = claim_screenshot_slot(width, height, error);
    }
    if (slot == nullptr) {
        if (files == 1) {
            TraceLog(LOG_WARNING, "SYSTEM: Screenshot could not be taken: %s", error.c_str());
        } else {
            TraceLog(LOG_WARNING, "SYSTEM: %i screenshots could not be taken: %s", files, error.c_str());
        }
        return;
    }
    read_pixels(0, 0, width, height, BGRA_FORMAT, GL_UNSIGNED_BYTE, slot->bgra.data());
    queue_claimed_screenshot(*slot, files);
}

// One log line for each screenshot file the thread has written or failed to.
static void report_screenshots()
{
    ScreenshotResult result;
    while (next_screenshot_result(result)) {
        if (result.saved) {
            log_info(TextFormat("SYSTEM: [%s] Screenshot saved successfully, %ix%i, as %s", result.name.c_str(),
                                result.width, result.height, capture_file_path(result.name).c_str()));
        } else {
            TraceLog(LOG_WARNING, "SYSTEM: [%s] Screenshot could not be saved: %s", result.name.c_str(),
                     result.error.c_str());
        }
    }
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
        bool started = false;
        try {
            started = readable && start_recording_worker(".", width, height, now, name, error);
        } catch (const std::bad_alloc&) {
            error = std::strerror(ENOMEM);
        }
        if (!started) {
            TraceLog(LOG_WARNING, "SYSTEM: [%s] GIF recording could not be started: %s", name.c_str(), error.c_str());
            recording_state = {};
            return;
        }
        log_info(TextFormat("SYSTEM: [%s] GIF recording started, %ix%i", name.c_str(), width, height));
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
    report_screenshots();
    check_recording();
    if (this_frame.stop_recording) end_recording();
    if (this_frame.screenshots > 0 || this_frame.record_frame) {
        // Everything drawn so far reaches the frame buffer before it is read.
        rlDrawRenderBatchActive();
    }
    if (this_frame.screenshots > 0) take_screenshots(this_frame.screenshots);
    if (this_frame.record_frame) record();
    if (indicator_visible(recording_state)) draw_indicator();
}

void wait_for_screenshots()
{
    wait_for_screenshot_worker();
    report_screenshots();
}

// Writes the screenshots still queued and ends their thread.
static void finish_screenshots()
{
    stop_screenshot_worker();
    report_screenshots();
}

void finish_capture()
{
    end_recording();
    recording_state = {};
    finish_screenshots();
}

} // namespace game
