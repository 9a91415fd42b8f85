// The window's icons made from a tile sheet, without a window: each size is the
// player's cell with every sheet pixel a whole square of icon pixels, and a
// sheet too small to hold that cell gives no icons rather than a read past it.
#include <string>

#include <gtest/gtest.h>
#include <raylib.h>

#include "game/player.h"
#include "game/window_icon.h"
#include "game/world.h"

namespace game {
namespace {

const std::string SHEET_PNG_PATH = std::string(VASK_SOURCE_DIR) + "/assets/tiles.png";

TEST(WindowIconTest, EverySheetPixelBecomesASquareOfOneColour)
{
    Image sheet = LoadImage(SHEET_PNG_PATH.c_str());
    ASSERT_NE(sheet.data, nullptr);
    WindowIcons icons = make_window_icons(sheet);
    UnloadImage(sheet);
    ASSERT_EQ(icons.count, WINDOW_ICON_COUNT);
    const Image& smallest = icons.images[0];
    ASSERT_EQ(smallest.width, TILE_SIZE);
    for (int i = 0; i < icons.count; i++) {
        const Image& icon = icons.images[i];
        ASSERT_EQ(icon.format, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
        ASSERT_EQ(icon.width, WINDOW_ICON_SIZES[i]);
        ASSERT_EQ(icon.height, WINDOW_ICON_SIZES[i]);
        const int scale = icon.width / TILE_SIZE;
        int differing = 0;
        for (int y = 0; y < icon.height; y++) {
            for (int x = 0; x < icon.width; x++) {
                const Color a = GetImageColor(icon, x, y);
                const Color b = GetImageColor(smallest, x / scale, y / scale);
                if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) differing++;
            }
        }
        EXPECT_EQ(differing, 0) << "pixels of the " << icon.width << "-pixel icon blended";
    }
    unload_window_icons(icons);
}

TEST(WindowIconTest, ASheetWithoutThePlayersCellGivesNoIcons)
{
    // One cell short of the player's column.
    Image sheet = GenImageColor(static_cast<int>(PLAYER_SHEET_CELL.x) * TILE_SIZE, TILE_SIZE, WHITE);
    WindowIcons icons = make_window_icons(sheet);
    EXPECT_EQ(icons.count, 0);
    UnloadImage(sheet);
    const Image none = {};
    icons = make_window_icons(none);
    EXPECT_EQ(icons.count, 0);
}

} // namespace
} // namespace game
