// The start of the log on Linux and Windows, the same on both: on standard
// error, beside raylib's own log, a line with the game's version, then one
// with the layout's seed, naming the option that plays the layout again. (The
// page logs them to the browser's console, the seed with the address that
// does: platform/web/report.cpp.) On Windows they are only logged: a box at
// every start would be in the way.
#include "game/report.h"

#include <cstdio>

namespace game {

void report_version(const char* title, const char* version)
{
    std::fprintf(stderr, "%s %s\n", title, version);
}

void report_layout_seed(const char* title, std::uint32_t seed)
{
    std::fprintf(stderr, "%s: layout seed %lu; --seed %lu plays this layout again\n", title,
                 static_cast<unsigned long>(seed), static_cast<unsigned long>(seed));
}

} // namespace game
