// The libc++ of Debian's emscripten 3.1.6 lacks the floating-point overloads of
// std::to_chars, which the status line uses to write the player's cell. This
// header is force-included (-include) into the game's code in the browser build
// only and adds the one overload the game calls, so that the same code builds.
#pragma once

#include <charconv>

#include "platform/web/shortest_float.h"

namespace std {

inline to_chars_result to_chars(char* first, char* last, float value, chars_format format)
{
    if (format != chars_format::scientific) return {last, errc::invalid_argument};
    return game::web::shortest_scientific(first, last, value);
}

} // namespace std
