/*
 * Builds one fixed colour table on first use and turns frame pixels into indices of it. The
 * table's layout is a contract between its builder and palette_index: exact colours fill the
 * front, exact_count marks where they end, and the cube follows with red varying slowest and blue
 * fastest. map_to_palette calls palette_index just when a pixel's colour differs from the one
 * before it, so the linear search over exact colours is skipped within runs.
 */
#include "game/gif_palette.h"

#include <cstdlib>
#include <iterator>

#include "game/game.h"
#include "game/player.h"
#include "game/tiles.h"

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// The greys of the tile sheet; the tints multiply them.
static constexpr int SHEET_SHADES[] = {255, 210, 170};
// raylib's counter colours for good, warning and low frame rates.
static constexpr Color FPS_COLORS[] = {LIME, ORANGE, RED};
// A colour this close to one of the game's, channel by channel, is that colour
// drawn with another rounding.
static constexpr int ROUNDING_SLACK = 2;

// Background, two tints in every shade, the status text and the counter, then the cube.
static constexpr int MOST_EXACT_COLORS =
    1 + 2 * static_cast<int>(std::size(SHEET_SHADES)) + 1 + static_cast<int>(std::size(FPS_COLORS));
// At most 11 exact colours and 6 * 6 * 6 = 216 cube entries make 227, so the unchecked writes
// below stay inside the array and every index fits a byte.
static_assert(MOST_EXACT_COLORS + GIF_CUBE_LEVELS * GIF_CUBE_LEVELS * GIF_CUBE_LEVELS <= GIF_PALETTE_SIZE);

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

PaletteEntry entry_of(Color c)
{
    return {c.r, c.g, c.b};
}

static PaletteEntry shaded(Color tint, int shade)
{
    // Adding 127 rounds to nearest: 82 at shade 210 is 67.5 and gives 68.
    const auto channel = [shade](unsigned char value) {
        return static_cast<std::uint8_t>((value * shade + 127) / 255);
    };
    return {channel(tint.r), channel(tint.g), channel(tint.b)};
}

static bool same(PaletteEntry a, PaletteEntry b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// A colour already present is skipped, so exact_count may end below MOST_EXACT_COLORS.
static void add_exact(GifPalette& palette, PaletteEntry color)
{
    for (int i = 0; i < palette.exact_count; i++) {
        if (same(palette.colors[i], color)) return;
    }
    palette.colors[palette.exact_count++] = color;
}

static GifPalette make_gif_palette()
{
    GifPalette palette = {};
    add_exact(palette, entry_of(BACKGROUND_COLOR));
    for (int shade : SHEET_SHADES) {
        add_exact(palette, shaded(tree_tile.color, shade));
        add_exact(palette, shaded(PLAYER_TINT, shade));
    }
    add_exact(palette, entry_of(STATUS_COLOR));
    for (Color c : FPS_COLORS) add_exact(palette, entry_of(c));

    // Cube entries are left out of exact_count, which palette_index needs as the cube's base.
    int next = palette.exact_count;
    for (int r = 0; r < GIF_CUBE_LEVELS; r++) {
        for (int g = 0; g < GIF_CUBE_LEVELS; g++) {
            for (int b = 0; b < GIF_CUBE_LEVELS; b++) {
                // Six levels give 0, 51, 102, 153, 204 and 255.
                const auto level = [](int i) { return static_cast<std::uint8_t>(i * 255 / (GIF_CUBE_LEVELS - 1)); };
                palette.colors[next++] = {level(r), level(g), level(b)};
            }
        }
    }
    return palette;
}

const GifPalette& gif_palette()
{
    static const GifPalette palette = make_gif_palette();
    return palette;
}

static int cube_step(std::uint8_t value)
{
    // Picks the nearest level: 25 gives step 0, 26 gives step 1.
    return (value * (GIF_CUBE_LEVELS - 1) + 127) / 255;
}

std::uint8_t palette_index(const GifPalette& palette, PaletteEntry color)
{
    // The first entry within the slack wins, even if a later one is closer.
    for (int i = 0; i < palette.exact_count; i++) {
        const PaletteEntry e = palette.colors[i];
        if (std::abs(e.r - color.r) <= ROUNDING_SLACK && std::abs(e.g - color.g) <= ROUNDING_SLACK &&
            std::abs(e.b - color.b) <= ROUNDING_SLACK) {
            return static_cast<std::uint8_t>(i);
        }
    }
    // Must match the builder's loop order: {51, 102, 255} has steps 1, 2, 5, hence cube entry 53.
    const int cube = (cube_step(color.r) * GIF_CUBE_LEVELS + cube_step(color.g)) * GIF_CUBE_LEVELS + cube_step(color.b);
    return static_cast<std::uint8_t>(palette.exact_count + cube);
}

void map_to_palette(const GifPalette& palette, const std::uint8_t* rgba, std::size_t count, std::uint8_t* indices,
                    bool blue_first)
{
    // The first pixel is read before the loop, so an empty frame must leave here.
    if (count == 0) return;
    const int red = blue_first ? 2 : 0;
    const int blue = 2 - red;
    // Frames are mostly long runs of one colour: the last answer is kept.
    PaletteEntry last = {rgba[red], rgba[1], rgba[blue]};
    std::uint8_t last_index = palette_index(palette, last);
    for (std::size_t i = 0; i < count; i++) {
        const PaletteEntry color = {rgba[4 * i + red], rgba[4 * i + 1], rgba[4 * i + blue]};
        if (!same(color, last)) {
            last = color;
            last_index = palette_index(palette, color);
        }
        indices[i] = last_index;
    }
}

} // namespace game
