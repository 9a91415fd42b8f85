#include "options/own_capture/screenshot_worker.h"

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <raylib.h>

#include "game/capture_files.h"
#include "game/worker_thread.h"

namespace game {

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// What the frame loop and the thread share; `mutex` guards all but `rgba`,
// which only the thread touches, and the slots' pixels, which belong to the
// frame while a slot is free and to the thread while it is queued.
struct ScreenshotWorker {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;  // the thread: a slot was queued, or it is to stop
    std::condition_variable freed; // the frame loop: a slot came free, or a screenshot was written
    ScreenshotQueue queue;
    bool writing;  // the thread has a screenshot turned round and not yet written
    bool stopping; // the thread ends once every queued screenshot is written
    std::deque<ScreenshotResult> results;
    std::vector<std::uint8_t> rgba; // the screenshot being encoded
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

// Made on first use, never destroyed.
static ScreenshotWorker* worker = nullptr;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Writes `files` new files of the encoded screenshot of `width` x `height`
// pixels; one result each.
static void write_files(const unsigned char* png, int size, int files, int width, int height,
                        std::vector<ScreenshotResult>& results)
{
    for (int i = 0; i < files; i++) {
        ScreenshotResult result = {{}, false, {}, width, height};
        if (png == nullptr || size <= 0) {
            result.error = "the PNG could not be encoded";
        } else if (const auto name = write_new_capture_file(".", SCREENSHOT_STEM, SCREENSHOT_EXTENSION, png,
                                                            static_cast<std::size_t>(size), result.error)) {
            result.name = *name;
            result.saved = true;
        }
        if (!result.saved) {
            result.name = capture_file_name(SCREENSHOT_STEM,
                                            lowest_free_capture_number(".", SCREENSHOT_STEM, SCREENSHOT_EXTENSION),
                                            SCREENSHOT_EXTENSION);
        }
        results.push_back(result);
    }
}

// Encodes the screenshot turned round into `worker->rgba` (when `turned`)
// and writes its `files` files; one result each. A screenshot that finds no
// memory is one failure each.
static void write_screenshot(bool turned, int files, int width, int height, std::vector<ScreenshotResult>& results)
{
    if (!turned) {
        for (int i = 0; i < files; i++) {
            results.push_back({capture_file_name(SCREENSHOT_STEM,
                                                 lowest_free_capture_number(".", SCREENSHOT_STEM, SCREENSHOT_EXTENSION),
                                                 SCREENSHOT_EXTENSION),
                               false, std::strerror(ENOMEM), width, height});
        }
        return;
    }
    // raylib's PNG writer is plain code over memory of the C library's
    // allocator: nothing of raylib's window or log.
    const Image image = {worker->rgba.data(), width, height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    int size = 0;
    unsigned char* png = ExportImageToMemory(image, SCREENSHOT_EXTENSION.data(), &size);
    try {
        write_files(png, size, files, width, height, results);
    } catch (...) {
        MemFree(png);
        throw;
    }
    MemFree(png);
}

// The thread: each queued screenshot in order, until told to stop with none left.
static void write_queued_screenshots()
{
    std::unique_lock lock(worker->mutex);
    for (;;) {
        worker->wake.wait(lock, [] { return oldest_screenshot(worker->queue) != nullptr || worker->stopping; });
        ScreenshotSlot* slot = oldest_screenshot(worker->queue);
        if (slot == nullptr) break;
        worker->writing = true;
        const int files = slot->files;
        const int width = slot->width;
        const int height = slot->height;
        lock.unlock();
        bool turned = true;
        try {
            turn_screenshot_round(*slot, worker->rgba);
        } catch (const std::bad_alloc&) {
            turned = false;
        }
        lock.lock();
        release_screenshot(*slot);
        worker->freed.notify_all();
        lock.unlock();

        std::vector<ScreenshotResult> written;
        try {
            write_screenshot(turned, files, width, height, written);
        } catch (const std::exception&) {
            // No memory even for the results: the screenshot is lost, and the
            // files of the others are kept.
            written.clear();
        }

        lock.lock();
        try {
            for (ScreenshotResult& result : written) worker->results.push_back(std::move(result));
        } catch (const std::exception&) {
            // Results that find no room in the log's list are not told.
        }
        worker->writing = false;
        worker->freed.notify_all();
    }
}

ScreenshotSlot* claim_screenshot_slot(int width, int height, std::string& error)
{
    if (worker == nullptr) worker = new (std::nothrow) ScreenshotWorker{{}, {}, {}, {}, {}, false, false, {}, {}};
    if (worker == nullptr) {
        error = std::strerror(ENOMEM);
        return nullptr;
    }
    if (!worker->thread.joinable()) {
        try {
            worker->thread = start_worker_thread(write_queued_screenshots);
        } catch (const std::system_error& e) {
            error = std::string("no thread could be made for it: ") + e.what();
            return nullptr;
        } catch (const std::bad_alloc&) {
            error = std::string("no thread could be made for it: ") + std::strerror(ENOMEM);
            return nullptr;
        }
    }
    ScreenshotSlot* slot = nullptr;
    {
        std::unique_lock lock(worker->mutex);
        const auto free = [&] { return (slot = free_screenshot_slot(worker->queue)) != nullptr; };
        if (!worker->freed.wait_for(lock, SCREENSHOT_WAIT_LIMIT, free)) {
            error = "the screenshots before it are still being written";
            return nullptr;
        }
    }
    // A free slot is not the thread's: it is sized and filled without the lock.
    try {
        fit_screenshot_slot(*slot, width, height);
    } catch (const std::bad_alloc&) {
        error = std::strerror(ENOMEM);
        return nullptr;
    }
    return slot;
}

void queue_claimed_screenshot(ScreenshotSlot& slot, int files)
{
    {
        std::lock_guard lock(worker->mutex);
        queue_screenshot(worker->queue, slot, files);
    }
    worker->wake.notify_one();
}

bool next_screenshot_result(ScreenshotResult& result)
{
    if (worker == nullptr) return false;
    std::lock_guard lock(worker->mutex);
    if (worker->results.empty()) return false;
    result = std::move(worker->results.front());
    worker->results.pop_front();
    return true;
}

void wait_for_screenshot_worker()
{
    if (worker == nullptr || !worker->thread.joinable()) return;
    std::unique_lock lock(worker->mutex);
    worker->freed.wait(lock, [] { return oldest_screenshot(worker->queue) == nullptr && !worker->writing; });
}

void stop_screenshot_worker()
{
    if (worker == nullptr || !worker->thread.joinable()) return;
    {
        std::lock_guard lock(worker->mutex);
        worker->stopping = true;
    }
    worker->wake.notify_one();
    worker->thread.join();
    worker->stopping = false;
}

} // namespace game
