// The palette of every GIF recording: the colours the game draws, exactly,
// then a colour cube for anything else, so that a recording shows the game's
// colours as they are without a palette chosen per frame. Also the mapping of
// a frame's pixels to its entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include <raylib.h>

#include "game/gif_encoder.h"

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
inline constexpr int GIF_CUBE_LEVELS = 6; // per channel, for colours the game does not draw itself

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The palette of every recording: the game's own colours first, exactly, then
// a colour cube for anything else.
const GifPalette& gif_palette();

// The palette entry of a raylib colour, its alpha left out.
PaletteEntry entry_of(Color c);

// The palette index for a colour: the entry of the game's colour it is, or is
// within a rounding step of, and the nearest cube entry otherwise.
std::uint8_t palette_index(const GifPalette& palette, PaletteEntry color);

// Maps `count` RGBA pixels (BGRA with `blue_first`) to palette indices.
void map_to_palette(const GifPalette& palette, const std::uint8_t* rgba, std::size_t count, std::uint8_t* indices,
                    bool blue_first = false);

} // namespace game
