// Writes the desktop icon: the player's cell of the tile sheet in the player's
// tint, enlarged without smoothing. Usage: make-icon SHEET.png ICON SIZE [CELL]
// ICON ends in .png, or in .ico for a Windows icon that holds the same PNG.
// With CELL, the cell is enlarged to CELL pixels and centred on a black square
// of SIZE: the web page's home-screen icons, which a phone fills edge to edge
// and may cut to a circle.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <raylib.h>

#include "game/window_icon.h"
#include "game/world.h"

namespace {

// Appends `value` in `bytes` bytes, least significant first, as ICO files store numbers.
void put_le(unsigned char*& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; i++) *out++ = static_cast<unsigned char>(value >> (8 * i));
}

// An ICO file with one entry, the image as PNG (read by Windows Vista and later).
bool export_ico(const Image& image, const char* path)
{
    int png_size = 0;
    unsigned char* png = ExportImageToMemory(image, ".png", &png_size);
    if (png == nullptr) return false;
    constexpr int HEADER_SIZE = 6 + 16; // the file header and one directory entry
    unsigned char header[HEADER_SIZE];
    unsigned char* out = header;
    put_le(out, 0, 2);                                                                // reserved
    put_le(out, 1, 2);                                                                // an icon, not a cursor
    put_le(out, 1, 2);                                                                // images
    put_le(out, image.width >= 256 ? 0 : static_cast<std::uint32_t>(image.width), 1); // 0 stands for 256
    put_le(out, image.height >= 256 ? 0 : static_cast<std::uint32_t>(image.height), 1);
    put_le(out, 0, 1);  // no palette
    put_le(out, 0, 1);  // reserved
    put_le(out, 1, 2);  // colour planes
    put_le(out, 32, 2); // bits per pixel
    put_le(out, static_cast<std::uint32_t>(png_size), 4);
    put_le(out, HEADER_SIZE, 4); // where the PNG starts
    FILE* file = std::fopen(path, "wb");
    bool written = file != nullptr && std::fwrite(header, 1, HEADER_SIZE, file) == HEADER_SIZE &&
                   std::fwrite(png, 1, static_cast<std::size_t>(png_size), file) == static_cast<std::size_t>(png_size);
    if (file != nullptr) written = std::fclose(file) == 0 && written;
    MemFree(png);
    return written;
}

bool ends_with(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fputs("usage: make-icon SHEET.png ICON.png|ICON.ico SIZE [CELL]\n", stderr);
        return 2;
    }
    const bool ico = ends_with(argv[2], ".ico");
    // An ICO entry holds at most 256 pixels square.
    const int most = ico ? 256 : 1024;
    const int size = std::atoi(argv[3]);
    const int cell_size = argc == 5 ? std::atoi(argv[4]) : size;
    if (cell_size < game::TILE_SIZE || cell_size % game::TILE_SIZE != 0 || size < cell_size || size > most) {
        std::fprintf(stderr, "make-icon: CELL must be a multiple of %d, and SIZE at least CELL and at most %d\n",
                     game::TILE_SIZE, most);
        return 2;
    }
    SetTraceLogLevel(LOG_WARNING);
    Image sheet = LoadImage(argv[1]);
    if (sheet.data == nullptr) {
        std::fprintf(stderr, "make-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    Image icon = game::player_icon(sheet, cell_size);
    UnloadImage(sheet);
    if (icon.data == nullptr) {
        std::fprintf(stderr, "make-icon: %s holds no player cell\n", argv[1]);
        return 1;
    }
    if (cell_size < size) {
        Image square = GenImageColor(size, size, BLACK);
        const int at = (size - cell_size) / 2;
        ImageDraw(&square, icon, {0, 0, static_cast<float>(cell_size), static_cast<float>(cell_size)},
                  {static_cast<float>(at), static_cast<float>(at), static_cast<float>(cell_size),
                   static_cast<float>(cell_size)},
                  WHITE);
        UnloadImage(icon);
        icon = square;
    }
    const bool written = ico ? export_ico(icon, argv[2]) : ExportImage(icon, argv[2]);
    UnloadImage(icon);
    if (!written) {
        std::fprintf(stderr, "make-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
