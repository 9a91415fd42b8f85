// Windows: the system C run-time's fopen knows no "x", but _wopen's _O_EXCL
// creates the file only when the name is free, in one step. The path is wide,
// as Windows keeps names, and _O_BINARY keeps the bytes from line-end changes.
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

std::FILE* open_existing_file(const std::filesystem::path& path)
{
    return _wfopen(path.c_str(), L"r+b");
}

} // namespace game
