// Creating a capture file without ever replacing one, and opening one again. Each platform has its own
// definition, chosen by the build: platform/posix/ or platform/windows/.
#pragma once

#include <cstdio>
#include <filesystem>

namespace game {

// Opens `path` for writing bytes, only if nothing of that name exists yet.
// Returns nullptr with errno set otherwise (EEXIST when the name is taken).
std::FILE* open_new_file(const std::filesystem::path& path);

// Opens the existing file `path` for reading and writing bytes in place;
// nullptr with errno set when it cannot be.
std::FILE* open_existing_file(const std::filesystem::path& path);

} // namespace game
