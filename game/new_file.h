// Creating a capture file without ever replacing one, and the open file's
// offsets, cut-back, place and removal. Each platform has its own definition, chosen by
// the build: platform/posix/ or platform/windows/.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace game {

// Where an open file stands against the name it was opened at.
enum FilePlace : std::int64_t {
    FILE_AT_NAME,   // the name holds the open file
    FILE_MOVED,     // the file is elsewhere: the name holds another file or nothing
    FILE_REMOVED,   // the file has no name left; its folder is there
    FOLDER_REMOVED, // the file has no name left, and its folder is gone too
};

// Opens `path` for writing bytes, only if nothing of that name exists yet.
// Returns nullptr with errno set otherwise (EEXIST when the name is taken).
std::FILE* open_new_file(const std::filesystem::path& path);

// The position of `file` in bytes, in 64 bits on every platform; -1 with
// errno set when it cannot be told.
std::int64_t file_offset(std::FILE* file);

// Cuts `file` back to `size` bytes through the open file, whatever its name
// holds by now, and leaves it positioned there; false with errno set.
bool cut_file_to(std::FILE* file, std::int64_t size);

// Puts `file` at `offset` bytes, in 64 bits on every platform; false with
// errno set.
bool seek_file_to(std::FILE* file, std::int64_t offset);

// Where `file`, opened at `path`, is now.
FilePlace file_place(std::FILE* file, const std::filesystem::path& path);

// Closes `file`, opened at `path`, and removes it by its name, only if that
// name still holds it: it is told from another file put there just before
// it is removed. True when it was removed.
bool close_and_remove_if_at_name(std::FILE* file, const std::filesystem::path& path);

} // namespace game
