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

// Whether `icon` is the player's cell of the sheet at `sheet_path`, enlarged:
// every pixel that the cell's pixel under it (nearest) leaves transparent is
// transparent, every other is opaque in the player's tint. At most
// `mismatch_share` of the pixels may differ (0 for an exact copy; a share for
// an icon that Windows resampled).
::testing::AssertionResult shows_player_cell(const WindowIcon& icon, const std::string& sheet_path,
                                             double mismatch_share = 0.0);

} // namespace game::testing
