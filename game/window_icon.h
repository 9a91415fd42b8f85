// The window's icon: the player's cell of the tile sheet in the player's tint,
// as the launcher's icon is, at the sizes that title bars, task bars and
// window switchers ask for.
#pragma once

#include <raylib.h>

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
inline constexpr int WINDOW_ICON_COUNT = 4;
// Whole multiples of the sheet's cell, so that every sheet pixel becomes a
// square of whole icon pixels.
inline constexpr int WINDOW_ICON_SIZES[WINDOW_ICON_COUNT] = {16, 32, 48, 64}; // pixels square

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

struct WindowIcons {
    Image images[WINDOW_ICON_COUNT]; // RGBA, 8 bits a channel, in the order of WINDOW_ICON_SIZES
    int count;                       // images made: WINDOW_ICON_COUNT, or 0 when the sheet held no player cell
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The player's cell of `sheet` in the player's tint, enlarged to `size` pixels
// square (a multiple of TILE_SIZE) by repeating pixels, never blending them,
// so that the pixel art stays crisp. An image without data when `sheet` is too
// small to hold the cell.
Image player_icon(const Image& sheet, int size);

// player_icon at each of WINDOW_ICON_SIZES.
WindowIcons make_window_icons(const Image& sheet);
void unload_window_icons(WindowIcons& icons);

// Gives the open window the icons made from `sheet`, the tile sheet, where
// windows have icons of their own (platform/desktop; a page's icon is its
// manifest's). A sheet without data, or too small, leaves the window's icon as
// it is: read_tile_sheet says what is wrong with it.
void set_window_icons(const Image& sheet);

} // namespace game
