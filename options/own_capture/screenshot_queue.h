// The screenshots waiting for the screenshot thread: a few slots, each holding
// one frame's pixels as OpenGL reads them fastest, and the files to write of
// it, one per F12 press of that frame. The frame that takes a screenshot only
// reads its pixels into a free slot; turning them round, the PNG and the files
// are the thread's. The slots' memory is allocated the first time each is
// used, at the size of the frame then, and kept: a screenshot after that
// allocates nothing in the frame. Plain logic; the lock around it and the
// thread are in screenshot_worker.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// Frames whose screenshots may wait for the thread at once; a frame that finds
// them all taken waits for one (screenshot_worker.h).
inline constexpr std::size_t SCREENSHOT_QUEUE_SLOTS = 4;

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

struct ScreenshotSlot {
    std::vector<std::uint8_t> bgra; // width x height pixels, blue first, rows from the bottom up
    int width, height;              // pixels
    int files;                      // files to write of this frame: one per F12 press
    bool queued;                    // waiting for the thread, or being turned round by it
    long order;                     // when it was queued; the lowest is the oldest
};

struct ScreenshotQueue {
    std::array<ScreenshotSlot, SCREENSHOT_QUEUE_SLOTS> slots;
    long next_order; // given to the next slot queued
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The first slot that is not queued, or nothing when every one is. The first
// is taken, so that a player's screenshots one at a time keep using the one
// slot's memory.
ScreenshotSlot* free_screenshot_slot(ScreenshotQueue& queue);

// Makes room in a free `slot` for a frame of `width` x `height` pixels.
void fit_screenshot_slot(ScreenshotSlot& slot, int width, int height);

// Queues the filled `slot`, to be written `files` times.
void queue_screenshot(ScreenshotQueue& queue, ScreenshotSlot& slot, int files);

// The slot queued first of those still queued, or nothing.
ScreenshotSlot* oldest_screenshot(ScreenshotQueue& queue);

// Frees `slot` for the next frame, once its pixels are turned round.
void release_screenshot(ScreenshotSlot& slot);

// The slot's pixels as a PNG takes them: red first, rows from the top down,
// opaque (what the frame buffer holds is already blended).
void turn_screenshot_round(const ScreenshotSlot& slot, std::vector<std::uint8_t>& rgba);

} // namespace game
