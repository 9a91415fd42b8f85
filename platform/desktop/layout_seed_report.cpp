// The layout's seed on Linux and Windows, the same on both: one line on
// standard error, beside raylib's own log, naming the option that plays the
// layout again. (The page logs it to the browser's console with the address
// that does: platform/web/report.cpp.) On Windows it is only logged: a box at
// every start would be in the way.
#include "game/report.h"

#include <cstdio>

namespace game {

void report_layout_seed(const char* title, std::uint32_t seed)
{
    std::fprintf(stderr, "%s: layout seed %lu; --seed %lu plays this layout again\n", title,
                 static_cast<unsigned long>(seed), static_cast<unsigned long>(seed));
}

} // namespace game
