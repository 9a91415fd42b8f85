// The web: emscripten's libc++ lacks the float std::to_chars, so the text
// comes from the C library's correctly rounded printf (shortest_float.h).
#include "game/scientific_float.h"

#include "platform/web/shortest_float.h"

namespace game {

std::to_chars_result scientific_float(char* first, char* last, float value)
{
    return web::shortest_scientific(first, last, value);
}

} // namespace game
