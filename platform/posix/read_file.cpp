// Linux, the web (emscripten's files) and other POSIX systems: the file is
// opened without waiting (O_NONBLOCK: a FIFO opens at once instead of waiting
// for a writer), then fstat on that descriptor says what was opened. A
// regular file reads as it would have without the flag.
#include "game/read_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace game {

std::optional<std::vector<unsigned char>> read_regular_file(const char* path)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat opened = {};
    std::optional<std::vector<unsigned char>> bytes;
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        bytes.emplace();
        // The size is where reading starts; a file that grows meanwhile is read to its end.
        unsigned char chunk[4096];
        bytes->reserve(static_cast<std::size_t>(opened.st_size));
        for (;;) {
            const ssize_t got = read(fd, chunk, sizeof chunk);
            if (got > 0) {
                bytes->insert(bytes->end(), chunk, chunk + got);
            } else if (got == 0) {
                break;
            } else if (errno != EINTR) {
                bytes.reset();
                break;
            }
        }
    }
    close(fd);
    return bytes;
}

} // namespace game
