#include "game/log.h"

#include <cstdio>

namespace game {

void log_info(const char* text)
{
    std::printf("INFO: %s\n", text);
    // Flushed as raylib flushes its own lines, so that the two stay in order.
    std::fflush(stdout);
}

} // namespace game
