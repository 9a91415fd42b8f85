/*
 * Cuts one cell out of the tile sheet, tints it and enlarges it, once per icon size. The set ends
 * up complete or empty: the first size that fails frees those made before it.
 */
#include "game/window_icon.h"

#include "game/player.h"

namespace game {

Image player_icon(const Image& sheet, int size)
{
    constexpr float CELL_SIZE = TILE_SIZE; // pixels
    const Rectangle cell = {PLAYER_SHEET_CELL.x * CELL_SIZE, PLAYER_SHEET_CELL.y * CELL_SIZE, CELL_SIZE, CELL_SIZE};
    if (sheet.data == nullptr || static_cast<float>(sheet.width) < cell.x + cell.width ||
        static_cast<float>(sheet.height) < cell.y + cell.height) {
        return Image{};
    }
    Image icon = ImageFromImage(sheet, cell);
    ImageFormat(&icon, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    ImageColorTint(&icon, PLAYER_TINT);
    ImageResizeNN(&icon, size, size);
    return icon;
}

WindowIcons make_window_icons(const Image& sheet)
{
    WindowIcons icons = {};
    for (int i = 0; i < WINDOW_ICON_COUNT; i++) {
        icons.images[i] = player_icon(sheet, WINDOW_ICON_SIZES[i]);
        if (icons.images[i].data == nullptr) {
            unload_window_icons(icons);
            return icons;
        }
        // Raised only after a success: should i = 2 fail, count is still 2 and the unload frees
        // images 0 and 1.
        icons.count = i + 1;
    }
    return icons;
}

void unload_window_icons(WindowIcons& icons)
{
    for (int i = 0; i < icons.count; i++) UnloadImage(icons.images[i]);
    // A second call then frees nothing.
    icons.count = 0;
}

} // namespace game
