#include "options/own_capture/recording_worker.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "game/capture_files.h"
#include "game/worker_thread.h"

namespace game {

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// What the frame loop and the worker share; `mutex` guards all but the
// recording, which only the worker touches while it runs, and the slots'
// pixels, which belong to whichever side the queue gives them to.
struct RecordingWorker {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    FrameQueue queue;
    Recording recording;
    bool stopping;    // no more frames come; end at `stop_time`
    double stop_time; // seconds
    bool ended;       // the worker is done: `result`, `summary` and `error` hold
    bool result;      // the recording was saved whole
    RecordingSummary summary;
    std::string error;
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------
static RecordingWorker worker;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The text of an error thrown in a capture path: memory, most likely.
static std::string thrown_error_text(const std::exception& thrown)
{
    if (dynamic_cast<const std::bad_alloc*>(&thrown) != nullptr) return std::strerror(ENOMEM);
    return thrown.what();
}

// The worker: encodes and writes the queued frames in order, until the stop
// or a failed write, then ends the file.
static void encode_frames()
{
    std::unique_lock lock(worker.mutex);
    bool good = true;
    while (good) {
        worker.wake.wait(lock, [] { return worker.queue.count > 0 || worker.stopping; });
        const QueuedFrame* frame = oldest_frame(worker.queue);
        if (frame == nullptr) break; // stopping, and every frame is written
        lock.unlock();
        good = add_recording_frame(
            worker.recording,
            {frame->rgba.data(), worker.queue.width, frame->rows, frame->bottom_up, frame->blue_first}, frame->taken);
        lock.lock();
        release_oldest_frame(worker.queue);
    }
    // After a failed write nothing more is written: the time does not count.
    const double end = worker.stop_time;
    lock.unlock();
    RecordingSummary summary;
    std::string error;
    const bool result = stop_recording(worker.recording, end, summary, error);
    lock.lock();
    worker.result = result;
    worker.summary = summary;
    worker.error = error;
    worker.ended = true;
}

// The same, and what is thrown on the way (no memory for the log's strings)
// ends the recording as a failed write does. The file ends in its trailer
// after every frame, so what is on disk stays a whole GIF.
static void encode_queued_frames()
{
    try {
        encode_frames();
    } catch (const std::exception& thrown) {
        std::lock_guard lock(worker.mutex);
        worker.result = false;
        worker.summary = {};
        worker.summary.kept = worker.recording.frames > 0;
        worker.summary.frames = worker.recording.frames;
        worker.summary.shown_cs = worker.recording.stamped_cs;
        if (worker.recording.file != nullptr) std::fclose(worker.recording.file);
        worker.recording = {};
        worker.error.clear();
        try {
            worker.error = thrown_error_text(thrown);
        } catch (const std::exception&) {
            // The warning then goes without its reason.
        }
        worker.ended = true;
    }
}

// A recording that could not get going after all: its file is removed and
// its queue let go, so that nothing is left of it.
static void abandon_recording(double now)
{
    worker.recording.failed = true;
    RecordingSummary summary;
    std::string ignored;
    stop_recording(worker.recording, now, summary, ignored);
    worker.queue = {};
}

bool start_recording_worker(const std::filesystem::path& folder, int width, int height, double now, std::string& name,
                            std::string& error)
{
    name = capture_file_name(RECORDING_STEM, lowest_free_capture_number(folder, RECORDING_STEM, RECORDING_EXTENSION),
                             RECORDING_EXTENSION);
    if (worker.thread.joinable()) {
        error = "a recording runs already";
        return false;
    }
    if (!start_recording(worker.recording, folder, width, height, now, error)) return false;
    name = worker.recording.name;
    try {
        make_frame_queue(worker.queue, RECORDING_QUEUE_SLOTS, width, height);
    } catch (const std::exception& thrown) {
        // No memory for the frames' slots.
        error = thrown_error_text(thrown);
        abandon_recording(now);
        return false;
    }
    worker.stopping = false;
    worker.stop_time = now;
    worker.ended = false;
    worker.result = false;
    try {
        worker.thread = start_worker_thread(encode_queued_frames);
    } catch (const std::exception& no_thread) {
        // A thread or process limit, or no memory for the thread: no
        // recording, and no file left of it.
        error = std::string("the encoder's thread could not be made: ") + thrown_error_text(no_thread);
        abandon_recording(now);
        return false;
    }
    return true;
}

bool recording_worker_running()
{
    return worker.thread.joinable();
}

QueuedFrame* claim_frame_slot(int& width, int& height)
{
    if (!worker.thread.joinable()) return nullptr;
    std::lock_guard lock(worker.mutex);
    if (worker.ended || worker.stopping) return nullptr;
    width = worker.queue.width;
    height = worker.queue.height;
    // A free slot is not the worker's: it is filled without the lock.
    return free_frame_slot(worker.queue);
}

void queue_claimed_frame()
{
    {
        std::lock_guard lock(worker.mutex);
        commit_frame(worker.queue);
    }
    worker.wake.notify_one();
}

// Waits for the worker and hands over how the recording ended.
static bool join_worker(RecordingSummary& summary, long& dropped, std::string& error)
{
    worker.thread.join();
    summary = worker.summary;
    dropped = worker.queue.dropped;
    error = worker.error;
    // The slots go with the recording.
    worker.queue = {};
    return worker.result;
}

bool recording_worker_failed(RecordingSummary& summary, long& dropped, std::string& error)
{
    if (!worker.thread.joinable()) return false;
    {
        std::lock_guard lock(worker.mutex);
        if (!worker.ended || worker.result || worker.stopping) return false;
    }
    join_worker(summary, dropped, error);
    return true;
}

bool stop_recording_worker(double now, RecordingSummary& summary, long& dropped, std::string& error)
{
    if (!worker.thread.joinable()) {
        error = "no recording runs";
        return false;
    }
    {
        std::lock_guard lock(worker.mutex);
        worker.stopping = true;
        worker.stop_time = now;
    }
    worker.wake.notify_one();
    return join_worker(summary, dropped, error);
}

} // namespace game
