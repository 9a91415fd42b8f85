// Preloaded into the game (LD_PRELOAD) by the bad sheet tests: the tile sheet
// turns into a FIFO at the moment the game opens it, as when another program
// swaps one in after the game looked at what lay at the sheet's name. The
// first open of a name that ends in SHEET renames a FIFO, made beside it, over
// it, then opens as asked; no one ever writes into that FIFO.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

static const char SHEET[] = "assets/tiles.png";

typedef int (*Open)(const char*, int, ...);
typedef FILE* (*FileOpen)(const char*, const char*);

static void swap_in_fifo(const char* path)
{
    static int swapped = 0;
    const size_t length = strlen(path);
    const size_t sheet_length = sizeof SHEET - 1;
    if (swapped || length < sheet_length || strcmp(path + length - sheet_length, SHEET) != 0) return;
    swapped = 1;
    char fifo[4096];
    snprintf(fifo, sizeof fifo, "%s.fifo", path);
    if (mkfifo(fifo, 0600) == 0) rename(fifo, path);
}

// The game's own reading opens with open, raylib's with fopen (64-bit
// Linux has no separate large-file calls).
int open(const char* path, int flags, ...)
{
    // The mode that callers pass only with O_CREAT or O_TMPFILE.
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    swap_in_fifo(path);
    return ((Open)dlsym(RTLD_NEXT, "open"))(path, flags, mode);
}

FILE* fopen(const char* path, const char* how)
{
    swap_in_fifo(path);
    return ((FileOpen)dlsym(RTLD_NEXT, "fopen"))(path, how);
}
