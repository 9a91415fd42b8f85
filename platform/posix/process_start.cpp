// Linux and other POSIX systems. The game's log goes to standard output and
// error, which are often a pipe (vask-game | tee log.txt): once its reader has
// gone, a write there would end the game by SIGPIPE, in the middle of a
// frame and with a recording half written. SIGPIPE is ignored instead, so the
// write fails with EPIPE, that log line is lost and the game plays on.
// A program started with a standard descriptor closed (vask-game >&-) would
// hand that number to the next file or connection it opens, and the lines
// meant for standard output would be written into it: into the X server's
// socket, which then hangs the game at its start. Each closed one of 0, 1 and
// 2 is opened on /dev/null first, read-only, so that the number is taken and
// a write there still fails as it did on the closed descriptor (a --help
// whose text cannot be written says so).
#include "game/process_start.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

namespace game {

void start_process()
{
    std::signal(SIGPIPE, SIG_IGN);
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(standard, F_GETFD) != -1 || errno != EBADF) continue;
        // The ones below it are open, so open gives the lowest free number: this one.
        const int opened = open("/dev/null", O_RDONLY);
        if (opened > standard) {
            dup2(opened, standard);
            close(opened);
        }
    }
}

} // namespace game
