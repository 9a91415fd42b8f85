// Held keys as a short name ("DW", "none"), for the input tests' messages.
#pragma once

#include <string>

#include "game/player.h"

namespace game {

inline std::string named(HeldKeys keys)
{
    std::string name;
    if (keys.d) name += "D";
    if (keys.a) name += "A";
    if (keys.w) name += "W";
    if (keys.s) name += "S";
    return name.empty() ? "none" : name;
}

} // namespace game
