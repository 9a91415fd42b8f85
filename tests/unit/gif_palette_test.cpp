// The GIF palette: the game's own colours exactly, the cube for the rest,
// and a frame's pixels mapped to their entries.
#include <cstdlib>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"
#include "game/gif_palette.h"
#include "game/player.h"
#include "game/tiles.h"

namespace game {
namespace {

PaletteEntry entry(Color c)
{
    return {c.r, c.g, c.b};
}

bool same(PaletteEntry a, PaletteEntry b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

TEST(GifPalette, HoldsTheGamesColoursExactly)
{
    const GifPalette& palette = gif_palette();
    // The colours the game draws: background, tints over the sheet's white and
    // greys, the status text and the counter's colours.
    std::vector<PaletteEntry> game_colors = {entry(BACKGROUND_COLOR), entry(STATUS_COLOR), entry(LIME), entry(ORANGE)};
    for (const Color tint : {tree_tile.color, PLAYER_TINT}) {
        for (const int grey : {255, 210, 170}) {
            const auto shade = [grey](unsigned char v) { return static_cast<std::uint8_t>((v * grey + 127) / 255); };
            game_colors.push_back({shade(tint.r), shade(tint.g), shade(tint.b)});
        }
    }
    std::set<int> indices;
    for (const PaletteEntry c : game_colors) {
        const std::uint8_t index = palette_index(palette, c);
        EXPECT_TRUE(same(palette.colors[index], c)) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        indices.insert(index);
    }
    EXPECT_EQ(indices.size(), game_colors.size()) << "two of the game's colours share an entry";

    // One off by a rounding step still gives the game's colour.
    const PaletteEntry player_off = {1, 81, 173};
    EXPECT_TRUE(same(palette.colors[palette_index(palette, player_off)], entry(PLAYER_TINT)));
}

TEST(GifPalette, OtherColoursGoToTheirNearestCubeEntry)
{
    const GifPalette& palette = gif_palette();
    const PaletteEntry others[] = {{255, 255, 255}, {128, 64, 200}, {12, 250, 99}, {90, 90, 90}};
    for (const PaletteEntry c : others) {
        const PaletteEntry got = palette.colors[palette_index(palette, c)];
        // The cube's steps are 51 apart: the nearest level is at most 25 away.
        EXPECT_LE(std::abs(got.r - c.r), 25);
        EXPECT_LE(std::abs(got.g - c.g), 25);
        EXPECT_LE(std::abs(got.b - c.b), 25);
    }
    EXPECT_TRUE(same(palette.colors[palette_index(palette, {255, 255, 255})], {255, 255, 255}));
}

TEST(GifPalette, MappingAFrameGivesEachPixelItsEntry)
{
    const GifPalette& palette = gif_palette();
    const std::uint8_t rgba[] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 82, 172, 255, 230, 41, 55, 255, 0, 0, 0, 255};
    std::uint8_t indices[5] = {};
    map_to_palette(palette, rgba, 5, indices);
    for (int i = 0; i < 5; i++) {
        const PaletteEntry want = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]};
        EXPECT_TRUE(same(palette.colors[indices[i]], want)) << i;
    }
}

} // namespace
} // namespace game
