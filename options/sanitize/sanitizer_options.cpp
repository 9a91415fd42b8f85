// The sanitizer build's own defaults, compiled into each of its programs (the
// game and every test), so that a test run, a ctest by hand and a game started
// by a test all start with them. ASAN_OPTIONS set outside still wins.
//
// intercept_tls_get_addr=0: with it on, GCC 12's runtime notes each block of
// thread-local storage that glibc hands out for a loaded library, and guesses
// the block's bounds from the 16 bytes before it when the block starts 16
// bytes into a page (the layout of a glibc older than this one). Under the
// address sanitizer's malloc those 16 bytes are the allocator's own header, so
// the guess is nonsense, and the leak check at exit reads from address
// 0x0000-ish and ends the process with "LeakSanitizer has encountered a fatal
// error". Which block lands there depends on the heap's layout, so a program
// fails or passes by its paths and environment. glibc's blocks are ordinary
// allocations that its thread records point to, so the leak check still finds
// them without the interception.

extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
