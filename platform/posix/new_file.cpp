// Linux, the web (emscripten's libc) and other POSIX systems: fopen's "x" (C11)
// creates the file only when the name is free, in one step. Offsets are off_t,
// 64 bits wide there. A name may be given to another file while the game holds
// one open, so the open file is cut back through its descriptor and told from
// what its name holds by device and inode, also just before it is removed.
#include "game/new_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace game {

std::FILE* open_new_file(const std::filesystem::path& path)
{
    return std::fopen(path.c_str(), "wbx");
}

std::int64_t file_offset(std::FILE* file)
{
    return ftello(file);
}

bool cut_file_to(std::FILE* file, std::int64_t size)
{
    return std::fflush(file) == 0 && ftruncate(fileno(file), static_cast<off_t>(size)) == 0 &&
           fseeko(file, static_cast<off_t>(size), SEEK_SET) == 0;
}

bool seek_file_to(std::FILE* file, std::int64_t offset)
{
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

// Whether `path` names the open `file` now.
static bool at_its_name(std::FILE* file, const std::filesystem::path& path)
{
    struct stat held = {};
    struct stat named = {};
    return fstat(fileno(file), &held) == 0 && lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

FilePlace file_place(std::FILE* file, const std::filesystem::path& path)
{
    struct stat held = {};
    // A file that cannot be told from others is taken as moved: it is not
    // removed by its name then.
    if (fstat(fileno(file), &held) != 0) return FILE_MOVED;
    if (at_its_name(file, path)) return FILE_AT_NAME;
    if (held.st_nlink > 0) return FILE_MOVED;
    // A removed folder, even the working one that "." still names, has no
    // link left either.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    struct stat folder_stat = {};
    if (lstat(folder.c_str(), &folder_stat) != 0 || folder_stat.st_nlink == 0) return FOLDER_REMOVED;
    return FILE_REMOVED;
}

bool close_and_remove_if_at_name(std::FILE* file, const std::filesystem::path& path)
{
    // The file stays open until its name is gone, so its inode cannot be
    // another file's meanwhile; only the moment between lstat and unlink is
    // left, which POSIX gives no way to close (no removal by descriptor).
    const bool removed = at_its_name(file, path) && unlink(path.c_str()) == 0;
    std::fclose(file);
    return removed;
}

} // namespace game
