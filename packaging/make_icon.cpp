// Writes the desktop icon: the player's cell of the tile sheet in the player's
// tint, enlarged without smoothing. Usage: make-icon SHEET.png ICON.png SIZE
#include <cstdio>
#include <cstdlib>

#include <raylib.h>

#include "game/player.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: make-icon SHEET.png ICON.png SIZE\n", stderr);
        return 2;
    }
    const int size = std::atoi(argv[3]);
    if (size < game::TILE_SIZE || size % game::TILE_SIZE != 0) {
        std::fprintf(stderr, "make-icon: SIZE must be a multiple of %d\n", game::TILE_SIZE);
        return 2;
    }
    SetTraceLogLevel(LOG_WARNING);
    Image sheet = LoadImage(argv[1]);
    if (sheet.data == nullptr) {
        std::fprintf(stderr, "make-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    const Rectangle cell = {game::PLAYER_SHEET_CELL.x * game::TILE_SIZE, game::PLAYER_SHEET_CELL.y * game::TILE_SIZE,
                            static_cast<float>(game::TILE_SIZE), static_cast<float>(game::TILE_SIZE)};
    Image icon = ImageFromImage(sheet, cell);
    UnloadImage(sheet);
    ImageFormat(&icon, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    ImageColorTint(&icon, game::PLAYER_TINT);
    ImageResizeNN(&icon, size, size);
    const bool written = ExportImage(icon, argv[2]);
    UnloadImage(icon);
    if (!written) {
        std::fprintf(stderr, "make-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
