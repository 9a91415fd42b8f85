// Preloaded into the game (LD_PRELOAD) by the capture tests: a save that
// takes its time, as on a slow disk. Closing a GIF file says so on standard
// error, then waits HOLD_SECONDS before it closes, so that a test can send a
// signal while the save is under way, whatever the machine's speed.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { HOLD_SECONDS = 20 };

typedef int (*FileClose)(FILE*);

// True when `file` is open on a name that ends in ".gif".
static int is_gif(FILE* file)
{
    char link[64];
    char name[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fileno(file));
    const ssize_t length = readlink(link, name, sizeof name - 1);
    if (length < 4) return 0;
    name[length] = '\0';
    return strcmp(name + length - 4, ".gif") == 0;
}

int fclose(FILE* file)
{
    if (file != NULL && is_gif(file)) {
        static const char said[] = "held_close: the recording's file is held open\n";
        write(STDERR_FILENO, said, sizeof said - 1);
        sleep(HOLD_SECONDS);
    }
    const FileClose next = (FileClose)dlsym(RTLD_NEXT, "fclose");
    return next(file);
}
