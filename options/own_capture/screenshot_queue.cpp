/*
 * Slots move round a fixed array by flag and number alone. A free slot is found, sized, filled by
 * the caller and then queued; the oldest is later turned into a separate buffer and released.
 * Finding, queueing and releasing touch shared state and need the caller's lock.
 */
#include "options/own_capture/screenshot_queue.h"

#include <algorithm>

namespace game {

ScreenshotSlot* free_screenshot_slot(ScreenshotQueue& queue)
{
    auto* const free =
        std::find_if(queue.slots.begin(), queue.slots.end(), [](const ScreenshotSlot& slot) { return !slot.queued; });
    return free == queue.slots.end() ? nullptr : free;
}

void fit_screenshot_slot(ScreenshotSlot& slot, int width, int height)
{
    // A smaller frame keeps the memory of a larger one before it.
    slot.bgra.resize(static_cast<std::size_t>(width) * height * 4);
    slot.width = width;
    slot.height = height;
}

void queue_screenshot(ScreenshotQueue& queue, ScreenshotSlot& slot, int files)
{
    slot.files = files;
    slot.queued = true;
    // Outlives the release, so it means something only while `queued` is set.
    slot.order = queue.next_order++;
}

ScreenshotSlot* oldest_screenshot(ScreenshotQueue& queue)
{
    // Queued slots before free ones, and among them the one queued first.
    auto* const oldest =
        std::min_element(queue.slots.begin(), queue.slots.end(), [](const ScreenshotSlot& a, const ScreenshotSlot& b) {
            // A queued slot numbered 5 comes before a free one still numbered 2.
            return a.queued != b.queued ? a.queued : a.order < b.order;
        });
    // With nothing queued, the minimum is a free slot.
    return oldest->queued ? oldest : nullptr;
}

void release_screenshot(ScreenshotSlot& slot)
{
    // The pixels' memory stays for reuse; the slot may be claimed and overwritten from here on.
    slot.queued = false;
}

void turn_screenshot_round(const ScreenshotSlot& slot, std::vector<std::uint8_t>& rgba)
{
    const std::size_t row_bytes = static_cast<std::size_t>(slot.width) * 4;
    rgba.resize(row_bytes * slot.height);
    for (int y = 0; y < slot.height; y++) {
        // At height 3, output row 0 comes from stored row 2.
        const std::uint8_t* from = slot.bgra.data() + (slot.height - 1 - y) * row_bytes;
        std::uint8_t* to = rgba.data() + y * row_bytes;
        for (std::size_t x = 0; x < row_bytes; x += 4) {
            to[x] = from[x + 2];
            to[x + 1] = from[x + 1];
            to[x + 2] = from[x];
            to[x + 3] = 255;
        }
    }
}

} // namespace game
