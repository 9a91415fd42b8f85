// A Windows program for the Wine tests: creates capture files in its working
// folder with the game's own code, so that a test can look at the files.
//   open NAME TEXT    open_new_file(NAME), then TEXT and a line end written
//   write FIRST TEXT  write_capture_file_from(".", "screenshot", ".png", FIRST, TEXT)
//   far OFFSET        a recording whose frames lie from OFFSET bytes on (the
//                     file sparse before them), cut back after a failed write
//   hold NAME         open_new_file(NAME), then a rename and a removal of it tried
//   remove NAME OTHER open_new_file(NAME), closed and removed only if at OTHER's
//                     name (another file is), then opened again and removed at NAME
// Prints what happened, one line, and exits with 0 when a file was written.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/capture_files.h"
#include "game/new_file.h"
#include "game/recording.h"

static int open_new(const char* name, const std::string& text)
{
    std::FILE* file = game::open_new_file(name);
    if (file == nullptr) {
        if (errno == EEXIST) {
            std::printf("exists\n");
        } else {
            std::printf("not opened: %s\n", std::strerror(errno));
        }
        return 1;
    }
    const bool written = std::fputs((text + "\n").c_str(), file) >= 0;
    if (std::fclose(file) != 0 || !written) {
        std::printf("not written: %s\n", std::strerror(errno));
        return 1;
    }
    std::printf("created\n");
    return 0;
}

static int write_from(int first_number, const std::string& text)
{
    std::string error;
    const auto name =
        game::write_capture_file_from(".", "screenshot", ".png", first_number, text.data(), text.size(), error);
    if (!name) {
        std::printf("not written: %s\n", error.c_str());
        return 1;
    }
    std::printf("written %s\n", name->c_str());
    return 0;
}

// Prints "held" when a file the game holds open can neither be renamed nor
// removed, which file_place takes for granted.
static int hold(const char* name)
{
    std::FILE* file = game::open_new_file(name);
    if (file == nullptr) {
        std::printf("not opened: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string moved = std::string(name) + ".moved";
    const bool renamed = std::rename(name, moved.c_str()) == 0;
    const bool removed = !renamed && std::remove(name) == 0;
    std::fclose(file);
    std::printf("%s\n", renamed ? "renamed" : removed ? "removed" : "held");
    return renamed || removed ? 1 : 0;
}

static bool file_there(const char* name)
{
    std::FILE* file = std::fopen(name, "rb");
    if (file != nullptr) std::fclose(file);
    return file != nullptr;
}

// Prints "other kept, made removed" when closing the file made at `name`
// removes it by that name, and leaves `other`, another file, when asked to
// remove the file made at `other`'s name.
static int remove_made(const char* name, const char* other)
{
    std::FILE* made = game::open_new_file(name);
    if (made == nullptr) {
        std::printf("not opened: %s\n", std::strerror(errno));
        return 1;
    }
    const bool other_removed = game::close_and_remove_if_at_name(made, other);
    const bool other_kept = !other_removed && file_there(other);
    std::FILE* again = std::fopen(name, "rb");
    const bool made_removed = again != nullptr && game::close_and_remove_if_at_name(again, name) && !file_there(name);
    std::printf("other %s, made %s\n", other_kept ? "kept" : "removed", made_removed ? "removed" : "kept");
    return other_kept && made_removed ? 0 : 1;
}

// A recording of three frames from `offset` on, then part of a fourth and a
// failed write: the file is cut back to the trailer after its third frame.
// Prints "kept FRAMES WHOLE_BYTES", the end of that trailer.
static int record_far(std::int64_t offset)
{
    constexpr int SIZE = 8; // pixels, wide and high
    game::Recording recording = {};
    std::string error;
    if (!game::start_recording(recording, ".", SIZE, SIZE, 0.0, error)) {
        std::printf("not started: %s\n", error.c_str());
        return 1;
    }
    // The frames are written from `offset` on, as in a long recording: the
    // file's position is just after the trailer, which the first frame
    // overwrites.
    if (_fseeki64(recording.file, offset + 1, SEEK_SET) != 0) {
        std::printf("not sought: %s\n", std::strerror(errno));
        return 1;
    }
    std::vector<std::uint8_t> rgba(SIZE * SIZE * 4, 255);
    for (int i = 0; i < 4; i++) {
        if (!game::add_recording_frame(recording, {rgba.data(), SIZE, SIZE, false, false}, i / 6.0)) {
            std::printf("not written: %s\n", recording.error.c_str());
            return 1;
        }
    }
    const std::int64_t whole_bytes = recording.whole_bytes;
    // Part of the fourth frame reaches the file, then a write fails.
    std::fputs("part of a frame", recording.file);
    recording.failed = true;
    recording.error = "the disk is full";
    game::RecordingSummary summary;
    game::stop_recording(recording, 1.0, summary, error);
    if (!summary.kept) {
        std::printf("not kept: %s\n", error.c_str());
        return 1;
    }
    std::printf("kept %i %lld\n", summary.frames, static_cast<long long>(whole_bytes));
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "open") == 0) return open_new(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) return write_from(std::atoi(argv[2]), argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "far") == 0) return record_far(std::strtoll(argv[2], nullptr, 10));
    if (argc == 3 && std::strcmp(argv[1], "hold") == 0) return hold(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "remove") == 0) return remove_made(argv[2], argv[3]);
    std::fprintf(
        stderr,
        "usage: vask-new-file open NAME TEXT | write FIRST TEXT | far OFFSET | hold NAME | remove NAME OTHER\n");
    return 2;
}
