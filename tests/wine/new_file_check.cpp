// A Windows program for the Wine tests: creates capture files in its working
// folder with the game's own code, so that a test can look at the files.
//   open NAME TEXT    open_new_file(NAME), then TEXT and a line end written
//   write FIRST TEXT  write_capture_file_from(".", "screenshot", ".png", FIRST, TEXT)
// Prints what happened, one line, and exits with 0 when a file was written.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/capture.h"
#include "game/new_file.h"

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

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "open") == 0) return open_new(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) return write_from(std::atoi(argv[2]), argv[3]);
    std::fprintf(stderr, "usage: vask-new-file open NAME TEXT | write FIRST TEXT\n");
    return 2;
}
