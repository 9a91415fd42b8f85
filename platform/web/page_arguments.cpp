#include "platform/web/page_arguments.h"

#include <cstddef>
#include <utility>

#include <emscripten/emscripten.h>

namespace game::web {

std::vector<std::string> page_arguments()
{
    std::vector<std::string> arguments;
    const int count = EM_ASM_INT({ return (Module["arguments"] || []).length; });
    for (int i = 0; i < count; i++) {
        // The UTF-8 bytes of the argument and a NUL after them, which the string drops.
        const int size = EM_ASM_INT({ return lengthBytesUTF8(String(Module["arguments"][$0])); }, i);
        std::string text(static_cast<std::size_t>(size) + 1, '\0');
        EM_ASM({ stringToUTF8(String(Module["arguments"][$0]), $1, $2); }, i, text.data(), size + 1);
        text.resize(static_cast<std::size_t>(size));
        arguments.push_back(std::move(text));
    }
    return arguments;
}

} // namespace game::web
