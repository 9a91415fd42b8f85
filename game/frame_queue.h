// The queue of recorded frames waiting for the encoder: a fixed ring of
// slots, allocated once when a recording starts, so that the frame that
// records never allocates and never waits for the encoder; a frame that finds
// every slot taken is dropped. The queue is plain logic; the lock around it
// and the encoder's thread are options/own_capture/recording_worker.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace game {

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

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

} // namespace game
