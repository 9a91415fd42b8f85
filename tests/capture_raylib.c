// A stand-in for raylib in the capture option's test: the end of a frame,
// with the capture code that raylib compiles in when it is built with
// SUPPORT_SCREEN_CAPTURE (the F12 screenshot) or, raylib 5,
// SUPPORT_GIF_RECORDING (the Left Control + F12 recording), each naming the
// files it writes. The test's build compiles it once per variant.
#include <stdio.h>

static int screenshots = 0;
static int recordings = 0;

// Writes into NAME the file that the keys KEY (F12 is 301) and CONTROL start
// on, if any; returns its length, or 0.
int capture_file_for_keys(int key, int control, char* name, int size)
{
    if (key != 301) return 0;
#if SUPPORT_SCREEN_CAPTURE
    if (!control) return snprintf(name, size, "screenshot%03i.png", screenshots++);
#endif
#if SUPPORT_GIF_RECORDING
    if (control) return snprintf(name, size, "screenrec%03i.gif", recordings++);
#endif
    (void)control;
    (void)name;
    (void)size;
    (void)screenshots;
    (void)recordings;
    return 0;
}
