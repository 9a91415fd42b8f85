// The sanitizer build's leak check at exit, with a block of a loaded library's
// thread-local storage put 16 bytes into a page: where GCC 12's runtime, when
// it watches glibc's thread-local blocks, takes the 16 bytes before the block
// for a header of an old glibc and reads the bounds it finds there. Under the
// address sanitizer those bytes are its allocator's own, the leak check reads
// from a wild address and the program ends with "LeakSanitizer has
// encountered a fatal error" instead of 0. The game and its tests are
// programs with such blocks (Mesa's and LLVM's); where one lands follows the
// heap's layout, so there it is chance. Here it is placed.
//
// Usage: vask-leak-check-at-exit LIBRARY (the thread_storage library)
// Exit status: 0 when the program ends cleanly with the block placed; 2 when
// the block could not be placed; whatever the sanitizer gives otherwise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

namespace {

constexpr std::uintptr_t PAGE_SIZE_BYTES = 4096;
constexpr std::uintptr_t WATCHED_OFFSET = 16;         // where the runtime guesses an old glibc's header
constexpr std::size_t BLOCK_BYTES = 3 * sizeof(long); // the library's thread_storage
constexpr int MOST_FILLERS = 100000;

// Kept to the end: a plain array has no destructor to run before the check.
void* fillers[MOST_FILLERS];

std::uintptr_t page_offset(const void* address)
{
    return reinterpret_cast<std::uintptr_t>(address) % PAGE_SIZE_BYTES;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW);
    if (library == nullptr) {
        std::fprintf(stderr, "%s: %s\n", argv[0], dlerror());
        return 2;
    }
    auto block_of = reinterpret_cast<long* (*)()>(dlsym(library, "thread_storage_block"));
    if (block_of == nullptr) {
        std::fprintf(stderr, "%s: the library has no thread_storage_block\n", argv[0]);
        return 2;
    }

    // The allocator hands out blocks of one size one after another at a fixed
    // step: fillers of the block's size are taken (and kept, so that none is
    // handed out again) until the next one would start at the watched offset,
    // and that one goes to glibc for the block.
    fillers[0] = std::malloc(BLOCK_BYTES);
    fillers[1] = std::malloc(BLOCK_BYTES);
    const std::intptr_t step = static_cast<char*>(fillers[1]) - static_cast<char*>(fillers[0]);
    int taken = 2;
    while (taken < MOST_FILLERS && page_offset(static_cast<char*>(fillers[taken - 1]) + step) != WATCHED_OFFSET)
        fillers[taken++] = std::malloc(BLOCK_BYTES);
    const long* block = block_of();
    if (page_offset(block) != WATCHED_OFFSET) {
        std::fprintf(stderr, "%s: the thread-local block is at %p, not %ju bytes into a page (a step of %jd bytes)\n",
                     argv[0], static_cast<const void*>(block), static_cast<std::uintmax_t>(WATCHED_OFFSET),
                     static_cast<std::intmax_t>(step));
        return 2;
    }
    // The sanitizer's fatal error ends the process without flushing stdout.
    std::printf("the thread-local block is at %p; the leak check at exit comes next\n",
                static_cast<const void*>(block));
    std::fflush(stdout);
    return 0;
}
