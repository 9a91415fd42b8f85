#include "game/capture_files.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <system_error>

#include "game/new_file.h"

namespace game {

std::string capture_file_name(std::string_view stem, int number, std::string_view extension)
{
    char digits[16];
    // The width is a minimum: 7 gives 007, while 1234 keeps its four digits.
    std::snprintf(digits, sizeof digits, "%0*d", CAPTURE_NUMBER_DIGITS, number);
    std::string name(stem);
    name += digits;
    name += extension;
    return name;
}

std::string capture_file_path(const std::string& name)
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(name, error);
    if (error) return name;
    try {
        // Windows' paths are wide; one the code page cannot spell throws here.
        return path.string();
    } catch (const std::exception&) {
        return name;
    }
}

int lowest_free_capture_number(const std::filesystem::path& folder, std::string_view stem, std::string_view extension)
{
    for (int number = 0;; number++) {
        std::error_code error;
        // The link itself is examined, since following a dangling one would make its name look
        // free. With `error` passed, a failed lookup does not throw.
        const auto status = std::filesystem::symlink_status(folder / capture_file_name(stem, number, extension), error);
        // An unreadable folder is reported when the file is opened.
        if (!std::filesystem::exists(status)) return number;
    }
}

std::optional<std::string> write_new_capture_file(const std::filesystem::path& folder, std::string_view stem,
                                                  std::string_view extension, const void* bytes, std::size_t size,
                                                  std::string& error)
{
    return write_capture_file_from(folder, stem, extension, lowest_free_capture_number(folder, stem, extension), bytes,
                                   size, error);
}

std::FILE* open_new_capture_file(const std::filesystem::path& folder, std::string_view stem, std::string_view extension,
                                 int first_number, std::string& name, std::string& error)
{
    // Only a file that does not exist yet is opened, so a name taken since the
    // search is never overwritten: the next one is tried.
    for (int number = first_number;; number++) {
        name = capture_file_name(stem, number, extension);
        std::FILE* file = open_new_file(folder / name);
        if (file != nullptr) return file;
        if (errno == EEXIST) continue;
        error = std::strerror(errno);
        return nullptr;
    }
}

std::optional<std::string> write_capture_file_from(const std::filesystem::path& folder, std::string_view stem,
                                                   std::string_view extension, int first_number, const void* bytes,
                                                   std::size_t size, std::string& error)
{
    std::string name;
    std::FILE* file = open_new_capture_file(folder, stem, extension, first_number, name, error);
    if (file == nullptr) return std::nullopt;
    // Every byte reaches the system before the close, so that a write that
    // fails is known while the file is open and can be told from another
    // put at its name since.
    errno = 0;
    const bool written = std::fwrite(bytes, 1, size, file) == size && std::fflush(file) == 0;
    if (!written) {
        error = std::strerror(errno != 0 ? errno : EIO);
        close_and_remove_if_at_name(file, folder / name);
        return std::nullopt;
    }
    if (std::fclose(file) == 0) return name;
    // The file is closed and can no longer be told from another of its name:
    // it is left.
    error = std::strerror(errno);
    return std::nullopt;
}

} // namespace game
