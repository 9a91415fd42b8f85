// What an X server holds of a window's identity: its WM_CLASS and the icons of
// _NET_WM_ICON, and whether an icon shows the player's cell of the tile sheet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace game::testing {

struct WindowClass {
    std::string instance; // WM_CLASS's first string, res_name
    std::string name;     // its second, res_class
};

struct WindowIcon {
    int width = 0;                   // pixels
    int height = 0;                  // pixels
    std::vector<std::uint32_t> argb; // one a pixel, rows top to bottom, 0xAARRGGBB
};

// WM_CLASS of `window` on `display` (a Display*); both empty when it has none.
WindowClass read_window_class(void* display, unsigned long window);
// Every icon of the window's _NET_WM_ICON, in its order; none when it has none.
std::vector<WindowIcon> read_window_icons(void* display, unsigned long window);

// Whether `icon` is the player's cell of the sheet at `sheet_path`, enlarged
// by the largest whole factor that fits the icon and centred in it: every
// pixel of the borders, and every one that the cell's pixel under it leaves
// transparent, is transparent, every other is opaque in the player's tint. At most
// `mismatch_share` of the pixels may differ (0 for an exact copy; a share for
// an icon that Windows resampled).
::testing::AssertionResult shows_player_cell(const WindowIcon& icon, const std::string& sheet_path,
                                             double mismatch_share = 0.0);

// The icons of an icon file: the one of a PNG, or each image of an ICO in the
// order of its directory, bitmaps and PNGs alike. None, with `error` set,
// when the file cannot be read or an image is not the size its entry says.
std::vector<WindowIcon> read_icon_file(const std::string& path, std::string& error);

} // namespace game::testing
