// Linux, the web (emscripten's libc) and other POSIX systems: fopen's "x" (C11)
// creates the file only when the name is free, in one step.
#include "game/new_file.h"

namespace game {

std::FILE* open_new_file(const std::filesystem::path& path)
{
    return std::fopen(path.c_str(), "wbx");
}

std::FILE* open_existing_file(const std::filesystem::path& path)
{
    return std::fopen(path.c_str(), "r+b");
}

} // namespace game
