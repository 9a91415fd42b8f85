// The encoder's own thread: a running recording's frames are handed over
// through a bounded queue, and palette mapping, LZW and writing happen there,
// so that the frame that records does no more than read its pixels into a
// slot. Only the desktop builds, which record, link this and so need threads;
// the page keeps no recording.
#pragma once

#include <filesystem>
#include <string>

#include "game/frame_queue.h"
#include "game/recording.h"

namespace game {

// Frames that may wait for the encoder; a frame that finds them all taken is
// dropped from the recording, and the frame before it is shown the longer.
inline constexpr std::size_t RECORDING_QUEUE_SLOTS = 4;

// Starts a recording into a new file in `folder` and its worker; false, with
// `error` set, when none can be made. `name` is the file's name either way.
bool start_recording_worker(const std::filesystem::path& folder, int width, int height, double now, std::string& name,
                            std::string& error);

// True while a recording's worker runs or has ended on its own.
bool recording_worker_running();

// A free slot for the frame being recorded, its room `width` x `height`
// pixels (the recording's size), or nothing when the frame is dropped: every
// slot waits for the encoder, or no recording runs. Claiming never waits for
// the encoder. The caller fills the slot, then queues it.
QueuedFrame* claim_frame_slot(int& width, int& height);
void queue_claimed_frame();

// True once, when the worker has ended the recording on a failed write; the
// summary and the error say what is left.
bool recording_worker_failed(RecordingSummary& summary, long& dropped, std::string& error);

// Ends the recording at `now`: the queued frames are written, then the file's
// end. Waits for the worker. The result of stop_recording.
bool stop_recording_worker(double now, RecordingSummary& summary, long& dropped, std::string& error);

} // namespace game
