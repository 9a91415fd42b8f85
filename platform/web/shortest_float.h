// The shortest decimal text of a float in exponent form ("1.5e+01") that reads
// back as exactly that float, as std::to_chars gives it, built on the C library's
// correctly rounded printf. The browser build's
// scientific_float (platform/web/scientific_float.cpp) is this.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace game::web {

inline std::to_chars_result shortest_scientific(char* first, char* last, float value)
{
    char text[32];
    if (std::isnan(value)) {
        std::strcpy(text, std::signbit(value) ? "-nan" : "nan");
    } else if (std::isinf(value)) {
        std::strcpy(text, value < 0 ? "-inf" : "inf");
    } else {
        // The first precision that reads back exactly is the shortest text, and
        // printf's rounding makes it the nearest of that length. Nine significant
        // digits always read back.
        for (int decimals = 0; decimals <= 8; decimals++) {
            std::snprintf(text, sizeof text, "%.*e", decimals, static_cast<double>(value));
            if (std::strtof(text, nullptr) == value) break;
        }
    }
    const std::size_t length = std::strlen(text);
    if (static_cast<std::size_t>(last - first) < length) return {last, std::errc::value_too_large};
    std::memcpy(first, text, length);
    return {first + length, std::errc{}};
}

} // namespace game::web
