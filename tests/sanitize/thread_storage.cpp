// A library's thread-local storage for the sanitizer build's leak check.
// Loaded with dlopen, so glibc gives each thread its block of it with malloc
// when the thread first reaches it.

extern "C" {

thread_local long thread_storage[3]; // 24 bytes: the block's size

long* thread_storage_block()
{
    return thread_storage;
}

} // extern "C"
