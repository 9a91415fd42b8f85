// A float's shortest text in exponent form ("1.5e+01", "-nan", "inf") that
// reads back as exactly that float, as std::to_chars gives it with
// std::chars_format::scientific: the status line builds the player's cell
// from it. Each platform links its own: the desktop's standard library has
// that overload (platform/desktop/), Debian's emscripten 3.1.6's libc++ does
// not (platform/web/).
#pragma once

#include <charconv>

namespace game {

// Writes the text into [first, last); `ec` is std::errc::value_too_large when
// it does not fit.
std::to_chars_result scientific_float(char* first, char* last, float value);

} // namespace game
