// Windows: the system C run-time's fopen knows no "x", but _wopen's _O_EXCL
// creates the file only when the name is free, in one step. The path is wide,
// as Windows keeps names, and _O_BINARY keeps the bytes from line-end changes.
// ftell and fseek take a 32-bit long there, which wraps past 2 GiB: offsets
// go through _ftelli64, _fseeki64 and _chsize_s, which take 64 bits. A file
// is removed through a handle of its own, once told by its volume and index.
#include "game/new_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <windows.h>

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

// The volume and index that tell a file from every other, through a handle.
static bool file_identity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& identity)
{
    return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &identity) != 0;
}

bool close_and_remove_if_at_name(std::FILE* file, const std::filesystem::path& path)
{
    // While the game holds the file, its name cannot be given to another
    // (file_place), but _wopen's file cannot be removed before it is closed.
    // So the name is opened again after the close, its file compared with
    // the one the game made, and removed through that same handle: what is
    // removed is the file compared, whatever the name holds by then.
    BY_HANDLE_FILE_INFORMATION made = {};
    const bool known = file_identity(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), made);
    std::fclose(file);
    if (!known) return false;
    const HANDLE named =
        CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION now = {};
    const bool ours = file_identity(named, now) && now.dwVolumeSerialNumber == made.dwVolumeSerialNumber &&
                      now.nFileIndexHigh == made.nFileIndexHigh && now.nFileIndexLow == made.nFileIndexLow;
    FILE_DISPOSITION_INFO remove = {TRUE};
    const bool removed = ours && SetFileInformationByHandle(named, FileDispositionInfo, &remove, sizeof remove) != 0;
    if (named != INVALID_HANDLE_VALUE) CloseHandle(named);
    return removed;
}

} // namespace game
