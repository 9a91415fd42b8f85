// Reading a whole file that the game was given, such as its tile sheet. Each
// platform has its own definition, chosen by the build: platform/posix/ or
// platform/windows/.
#pragma once

#include <optional>
#include <vector>

namespace game {

// The bytes of the regular file at `path`, read through one open file: what
// is checked is what is read, whatever the name holds a moment later. Nothing
// when no regular file lies there (nothing, a folder, a FIFO, a device) or it
// cannot be opened or read. Opening never waits, not even for a FIFO's writer.
std::optional<std::vector<unsigned char>> read_regular_file(const char* path);

} // namespace game
