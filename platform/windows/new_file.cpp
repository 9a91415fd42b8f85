// Windows: the system C run-time's fopen knows no "x", but _wopen's _O_EXCL
// creates the file only when the name is free, in one step. The path is wide,
// as Windows keeps names, and _O_BINARY keeps the bytes from line-end changes.
// ftell and fseek take a 32-bit long there, which wraps past 2 GiB: offsets
// go through _ftelli64, _fseeki64 and _chsize_s, which take 64 bits.
#include "game/new_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace game {

std::FILE* open_new_file(const std::filesystem::path& path)
{
    const int descriptor = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) return nullptr;
    std::FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) _close(descriptor);
    return file;
}

std::int64_t file_offset(std::FILE* file)
{
    return _ftelli64(file);
}

bool cut_file_to(std::FILE* file, std::int64_t size)
{
    return std::fflush(file) == 0 && _chsize_s(_fileno(file), size) == 0 && _fseeki64(file, size, SEEK_SET) == 0;
}

bool seek_file_to(std::FILE* file, std::int64_t offset)
{
    return _fseeki64(file, offset, SEEK_SET) == 0;
}

FilePlace file_place(std::FILE*, const std::filesystem::path&)
{
    // _wopen shares the file for reading and writing but not for deleting:
    // while the game holds it, Windows refuses to rename or remove it, or its
    // folder, so it is always at its name.
    return FILE_AT_NAME;
}

bool close_and_remove_if_at_name(std::FILE* file, const std::filesystem::path& path)
{
    // While the game holds the file, its name cannot be given to another
    // (file_place); a file opened by _wopen cannot be removed before it is
    // closed, so the name is removed just after.
    std::fclose(file);
    return _wremove(path.c_str()) == 0;
}

} // namespace game
