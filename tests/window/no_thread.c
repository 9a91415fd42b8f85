// Preloaded into the game (LD_PRELOAD) by the capture tests: a process at its
// thread or process limit. The threads that the C++ library's std::thread
// asks for cannot be made (EAGAIN, as pthread_create says at such a limit);
// those of the other libraries, such as the OpenGL driver's, are made as
// usual, so that the window still opens and draws.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <string.h>

typedef int (*ThreadCreate)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument)
{
    Dl_info caller;
    if (dladdr(__builtin_return_address(0), &caller) != 0 && caller.dli_fname != NULL &&
        strstr(caller.dli_fname, "libstdc++") != NULL) {
        return EAGAIN;
    }
    const ThreadCreate next = (ThreadCreate)dlsym(RTLD_NEXT, "pthread_create");
    return next(thread, attributes, start, argument);
}
