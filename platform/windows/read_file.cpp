// Windows: a file name never leads to a FIFO there, but it may lead to a
// folder or a device. The file is opened through the wide C run-time call,
// as Windows keeps names, and _fstat64 on what was opened says what it is.
#include "game/read_file.h"

#include <cstdio>
#include <filesystem>

#include <sys/stat.h>
#include <sys/types.h>

namespace game {

std::optional<std::vector<unsigned char>> read_regular_file(const char* path)
{
    std::FILE* file = _wfopen(std::filesystem::path(path).c_str(), L"rb");
    if (file == nullptr) return std::nullopt;
    struct _stat64 opened = {};
    std::optional<std::vector<unsigned char>> bytes;
    if (_fstat64(_fileno(file), &opened) == 0 && (opened.st_mode & _S_IFMT) == _S_IFREG) {
        bytes.emplace();
        unsigned char chunk[4096];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
        if (std::ferror(file)) bytes.reset();
    }
    std::fclose(file);
    return bytes;
}

} // namespace game
