// The screenshot thread: the frame that takes a screenshot reads its pixels
// into a slot of the screenshot queue and goes on; this thread turns them
// round, encodes the PNG once and writes a new file of it for each F12 press
// of that frame, in order, never over an older file. What became of each
// file is handed back for the frame loop's thread to log, since raylib's log
// (and a log callback such as a benchmark's) belongs to that thread.
//
// The worker is made on first use and never destroyed, so that whatever ends
// the process (a return from main, exit() on a lost display or a fatal log) no
// destructor meets its thread; the game's normal end stops it with every
// screenshot written (stop_screenshot_worker).
#pragma once

#include <chrono>
#include <string>

#include "options/own_capture/screenshot_queue.h"

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// How long a frame that finds every slot taken waits for the thread to free
// one (it frees each as soon as its pixels are turned round, before the PNG);
// past that the thread is taken to be stuck on its file, and the frame's
// screenshot is reported as not taken.
inline constexpr std::chrono::seconds SCREENSHOT_WAIT_LIMIT{5};

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// What became of one screenshot file.
struct ScreenshotResult {
    std::string name;  // the file written, or the name it was to have
    bool saved;        // written whole
    std::string error; // why not
    int width, height; // pixels of the picture: the frame buffer's, larger than the window's on a scaled output
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// A free slot with room for a frame of `width` x `height` pixels, the thread
// started if it is not running; it waits while every slot is taken, up to
// SCREENSHOT_WAIT_LIMIT. Nothing, with `error` set, when no slot came free or
// no thread could be made. The caller fills the slot's pixels, then queues it.
ScreenshotSlot* claim_screenshot_slot(int width, int height, std::string& error);
void queue_claimed_screenshot(ScreenshotSlot& slot, int files);

// The oldest result not yet handed over; false when there is none.
bool next_screenshot_result(ScreenshotResult& result);

// Waits until every screenshot queued so far is written.
void wait_for_screenshot_worker();

// The same, then ends the thread; a later screenshot starts it again.
void stop_screenshot_worker();

} // namespace game
