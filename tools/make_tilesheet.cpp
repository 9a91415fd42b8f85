// make-tilesheet INPUT.txt OUTPUT.png: turns the tile sheet's text description into
// the PNG the game loads. Exit status 0 on success, 1 on a bad input or failed write,
// 2 on wrong arguments.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include <raylib.h>

#include "tools/tilesheet.h"

namespace game {

namespace {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
inline constexpr int EXIT_OK = 0;
// Returned for unreadable or malformed input, for a PNG that cannot be written, and by main when
// an exception escapes run.
inline constexpr int EXIT_BAD_INPUT = 1;
inline constexpr int EXIT_USAGE = 2;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

bool ends_with_png(std::string_view path)
{
    // Without this guard the unsigned subtraction below would wrap around and substr would throw
    // for a name such as "a".
    if (path.size() < 4) {
        return false;
    }
    // Works on a lowercased copy, so "TILES.PNG" passes while the caller's path keeps its
    // spelling.
    std::string suffix(path.substr(path.size() - 4));
    for (char& c : suffix) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return suffix == ".png";
}

// Writes the sheet as RGBA PNG; raylib only reads the pixel buffer here.
bool export_sheet_png(TileSheet& sheet, const std::string& path)
{
    // The Image only borrows the vector's memory, so it must not be passed to UnloadImage, and the
    // sheet has to outlive the export call.
    Image image{};
    image.data = sheet.pixels.data();
    image.width = sheet.width;
    image.height = sheet.height;
    image.mipmaps = 1;
    // Matches Color's layout of four bytes in the order r, g, b, a, which lets the pixel vector be
    // handed over without conversion.
    image.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
    return ExportImage(image, path.c_str());
}

int run(int argc, char** argv)
{
    // argv[0] is the program name, so two user arguments make argc 3.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-tilesheet INPUT.txt OUTPUT.png\n");
        return EXIT_USAGE;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    // Checked before the input is read, because ExportImage picks the file format from the
    // extension.
    if (!ends_with_png(output)) {
        std::fprintf(stderr, "make-tilesheet: %s: output name must end in .png\n", output.c_str());
        return EXIT_USAGE;
    }

    TileSheetParse parse = load_tile_sheet(input);
    if (!parse.ok) {
        std::fprintf(stderr, "make-tilesheet: %s\n", describe_tile_sheet_error(input, parse).c_str());
        return EXIT_BAD_INPUT;
    }

    // Silences raylib's own log lines so that stderr carries only this tool's messages.
    SetTraceLogLevel(LOG_NONE);
    if (!export_sheet_png(parse.sheet, output)) {
        std::fprintf(stderr, "make-tilesheet: %s: cannot write PNG\n", output.c_str());
        return EXIT_BAD_INPUT;
    }
    return EXIT_OK;
}

} // namespace

} // namespace game

int main(int argc, char** argv)
{
    try {
        return game::run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-tilesheet: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "make-tilesheet: unexpected failure\n");
    }
    // Reached only from the two handlers, so an exception such as a failed allocation still ends
    // with a normal exit status.
    return game::EXIT_BAD_INPUT;
}
