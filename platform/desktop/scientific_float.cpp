// The desktop: the standard library's own shortest text of a float.
#include "game/scientific_float.h"

namespace game {

std::to_chars_result scientific_float(char* first, char* last, float value)
{
    return std::to_chars(first, last, value, std::chars_format::scientific);
}

} // namespace game
