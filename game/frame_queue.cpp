/*
 * A ring held as the oldest slot's index and a count, so that queueing and releasing move numbers
 * and no pixels.
 */
#include "game/frame_queue.h"

namespace game {

void make_frame_queue(FrameQueue& queue, std::size_t slots, int width, int height)
{
    queue = {std::vector<QueuedFrame>(slots), width, height, 0, 0, 0};
    for (QueuedFrame& slot : queue.slots) slot.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
}

QueuedFrame* free_frame_slot(FrameQueue& queue)
{
    if (queue.count == queue.slots.size()) {
        queue.dropped++;
        return nullptr;
    }
    // The first slot past the queued ones, wrapping round: of 4 slots with oldest 3 and count 2,
    // it is slot 1.
    return &queue.slots[(queue.oldest + queue.count) % queue.slots.size()];
}

void commit_frame(FrameQueue& queue)
{
    queue.count++;
}

const QueuedFrame* oldest_frame(const FrameQueue& queue)
{
    return queue.count == 0 ? nullptr : &queue.slots[queue.oldest];
}

void release_oldest_frame(FrameQueue& queue)
{
    if (queue.count == 0) return;
    queue.oldest = (queue.oldest + 1) % queue.slots.size();
    queue.count--;
}

} // namespace game
