// The icon check, apart from the X11 reading: raylib's and Xlib's headers
// cannot meet in one file (both name a type Font).
#include <cstdio>

#include <raylib.h>

#include "tests/window/harness.h"
#include "tests/window/window_identity.h"

namespace game::testing {

namespace {

constexpr int SHEET_CELL = 16;    // pixels
constexpr int PLAYER_COLUMN = 27; // the player's cell in the sheet's first row

} // namespace

::testing::AssertionResult shows_player_cell(const WindowIcon& icon, const std::string& sheet_path,
                                             double mismatch_share)
{
    Image sheet = LoadImage(sheet_path.c_str());
    if (sheet.data == nullptr) return ::testing::AssertionFailure() << "cannot read the tile sheet " << sheet_path;
    // The conversion gives four bytes per pixel, whatever format the file was loaded in, so that
    // the cast to Color below reads whole pixels.
    ImageFormat(&sheet, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    const auto* sheet_pixels = static_cast<const Color*>(sheet.data);
    int mismatches = 0, opaque = 0;
    std::string first;
    for (int y = 0; y < icon.height; y++) {
        for (int x = 0; x < icon.width; x++) {
            // Scales the icon's pixel down to one of the cell's 16 columns, rounding down: in a 48
            // pixel icon, x = 47 gives 47 * 16 / 48 = 15, so sheet column 432 + 15 = 447.
            const int sheet_x = PLAYER_COLUMN * SHEET_CELL + x * SHEET_CELL / icon.width;
            const int sheet_y = y * SHEET_CELL / icon.height;
            const bool drawn = sheet_pixels[sheet_y * sheet.width + sheet_x].a != 0;
            const std::uint32_t pixel = icon.argb[static_cast<std::size_t>(y) * icon.width + x];
            const int alpha = static_cast<int>(pixel >> 24);
            const Rgb colour = {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                                static_cast<std::uint8_t>(pixel)};
            if (alpha >= 128) opaque++;
            // Where the cell is drawn, the icon must be at least half opaque and in a player
            // shade. Elsewhere only its alpha counts, as the colour under a transparent pixel is
            // not seen.
            const bool fits = drawn ? alpha >= 128 && is_player_shade(colour) : alpha < 128;
            if (!fits && mismatches++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "first at (%d, %d): 0x%08x where the cell is %s", x, y, pixel,
                              drawn ? "drawn" : "transparent");
                first = text;
            }
        }
    }
    UnloadImage(sheet);
    const int pixels = icon.width * icon.height;
    // Checked apart from the share below, which might let a blank icon through if the cell had few
    // drawn pixels. An icon of no pixels ends here too.
    if (opaque == 0)
        return ::testing::AssertionFailure()
               << "the " << icon.width << " x " << icon.height << " icon has no opaque pixel";
    // A share of 0.02, for example, allows 5.12 of a 16 x 16 icon's 256 pixels: 5 mismatches pass,
    // 6 fail.
    if (mismatches > mismatch_share * pixels) {
        return ::testing::AssertionFailure() << mismatches << " of the " << icon.width << " x " << icon.height
                                             << " icon's " << pixels << " pixels are not the player's cell; " << first;
    }
    return ::testing::AssertionSuccess();
}

} // namespace game::testing
