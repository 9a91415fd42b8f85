// The allocation tests' replacement of operator new (allocation_test.cpp),
// which fails on demand: while `failing_thread` names a thread, every operator
// new on it of at least FAILING_FROM bytes throws std::bad_alloc, except the
// OpenGL driver's and Xlib's. So it goes when memory runs short (an address
// space limit, say): large blocks, which the C library maps one by one, fail
// first, while small ones still come from the room the heap holds.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

inline constexpr std::size_t FAILING_FROM = 64 * 1024; // bytes

extern std::atomic<std::thread::id> failing_thread;
