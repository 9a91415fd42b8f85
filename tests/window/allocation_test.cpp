// Counts heap allocations during frames of play in a real window: once the
// first frame is done, updating, drawing and the status line allocate nothing.
// This binary replaces malloc, its relatives and operator new, so allocations
// by the game, raylib and the C++ library all count. Those made by the OpenGL
// driver and Xlib, which raylib calls to hand a frame over and which allocate
// on their own in every frame, are told apart by their call stack and left out.
// The same replacement fails allocations on demand (tests/window/allocations.h).
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include <dlfcn.h>
#include <execinfo.h>

#include <gtest/gtest.h>

#include "game/game.h"
#include "game/player.h"
#include "game/tiles.h"
#include "tests/window/allocations.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
thread_local bool inside_note = false;

// Shared objects of the graphics stack below raylib.
constexpr const char* GRAPHICS_LIBRARIES[] = {"libGL",   "libEGL",  "libglapi",   "libX",   "libxcb",   "libxshmfence",
                                              "_dri.so", "libLLVM", "libgallium", "libdrm", "libexpat", "libz."};

bool from_graphics_stack(void* const* frames, int count)
{
    for (int i = 0; i < count; i++) {
        Dl_info info;
        if (dladdr(frames[i], &info) == 0 || info.dli_fname == nullptr) continue;
        for (const char* name : GRAPHICS_LIBRARIES) {
            if (std::strstr(info.dli_fname, name) != nullptr) return true;
        }
    }
    return false;
}

} // namespace

std::atomic<std::thread::id> failing_thread{};

namespace {

// True when an operator new of `size` bytes on this thread is to fail: the
// driver's are left alone, as they are not the game's to handle.
bool fails_here(std::size_t size)
{
    if (size < FAILING_FROM || failing_thread.load(std::memory_order_relaxed) != std::this_thread::get_id() ||
        inside_note) {
        return false;
    }
    inside_note = true;
    void* frames[64];
    const int count = backtrace(frames, 64);
    const bool fails = !from_graphics_stack(frames, count);
    inside_note = false;
    return fails;
}

void note_allocation()
{
    if (!counting.load(std::memory_order_relaxed) || inside_note) return;
    inside_note = true;
    void* frames[64];
    const int count = backtrace(frames, 64);
    if (!from_graphics_stack(frames, count)) allocations.fetch_add(1, std::memory_order_relaxed);
    inside_note = false;
}

} // namespace

extern "C" {
void* malloc(std::size_t size)
{
    note_allocation();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    note_allocation();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size)
{
    note_allocation();
    return __libc_realloc(pointer, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    note_allocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    note_allocation();
    *out = __libc_memalign(alignment, size);
    return *out != nullptr ? 0 : ENOMEM;
}
}

void* operator new(std::size_t size)
{
    if (fails_here(size)) throw std::bad_alloc();
    note_allocation();
    if (void* p = __libc_malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* p) noexcept
{
    __libc_free(p);
}

void operator delete[](void* p) noexcept
{
    __libc_free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    __libc_free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    __libc_free(p);
}

namespace game {
namespace {

constexpr int FRAMES = 120;

TEST(FrameAllocations, NoneAfterTheFirstFrame)
{
    ASSERT_TRUE(open_window());
    start_run(new_layout_seed());
    run_frame();
    void* warm_up[4];
    backtrace(warm_up, 4); // loads the unwinder before counting starts

    counting = true;
    for (int frame = 0; frame < FRAMES; frame++) {
        // Walk the player about, so the status line formats new numbers, far
        // off the grid at times.
        player.position.x = static_cast<float>((frame * 37 % 200 - 100) * TILE_SIZE);
        player.position.y = static_cast<float>((frame % 3 == 0 ? 1000000 : frame) * TILE_SIZE);
        run_frame();
    }
    counting = false;

    EXPECT_EQ(allocations.load(), 0) << "allocations in " << FRAMES << " frames";
    unload_tilemap();
}

} // namespace
} // namespace game
