// The capture files' names and their creation: screenshots and recordings are
// numbered, and each new one takes the lowest number whose name is free, so
// that an older capture is never overwritten, even by a second game in the
// same folder. Creating a file only where none is differs per platform:
// game/new_file.h.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
inline constexpr std::string_view SCREENSHOT_STEM = "screenshot";
inline constexpr std::string_view SCREENSHOT_EXTENSION = ".png";
inline constexpr std::string_view RECORDING_STEM = "screenrec";
inline constexpr std::string_view RECORDING_EXTENSION = ".gif";
inline constexpr int CAPTURE_NUMBER_DIGITS = 3; // at least; larger numbers take more

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// "screenshot007.png" for stem "screenshot", number 7 and extension ".png".
std::string capture_file_name(std::string_view stem, int number, std::string_view extension);

// The whole path of capture `name` in the working folder, for the log line
// that tells the player where the file went: a game started from a desktop
// menu shows nobody its working folder. `name` itself when the working
// folder cannot be read (it was removed, say).
std::string capture_file_path(const std::string& name);

// The lowest number whose capture name in `folder` names nothing yet: no file,
// folder or link, dangling links included.
int lowest_free_capture_number(const std::filesystem::path& folder, std::string_view stem, std::string_view extension);

// Writes `bytes` to a new file of the lowest free name in `folder`, never over
// an existing one. Returns the name written, or nothing with `error` set; a
// partly written file is removed again if its name still holds it (one whose
// close alone failed is left, as it can no longer be told from another).
std::optional<std::string> write_new_capture_file(const std::filesystem::path& folder, std::string_view stem,
                                                  std::string_view extension, const void* bytes, std::size_t size,
                                                  std::string& error);

// The same from `first_number` on: the first number whose name is still free
// when the file is opened is taken. write_new_capture_file starts at the
// number its search found; names taken since then are passed over.
std::optional<std::string> write_capture_file_from(const std::filesystem::path& folder, std::string_view stem,
                                                   std::string_view extension, int first_number, const void* bytes,
                                                   std::size_t size, std::string& error);

// Opens a new file of the lowest free name in `folder`, from `first_number`
// on, never over an existing one, for writing bytes. Returns it with `name`
// set, or nothing with `error` set.
std::FILE* open_new_capture_file(const std::filesystem::path& folder, std::string_view stem, std::string_view extension,
                                 int first_number, std::string& name, std::string& error);

} // namespace game
