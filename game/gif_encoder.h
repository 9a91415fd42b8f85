// GIF encoding of a recording, frame by frame, into a file as the frames come,
// and the palette it takes. Builds with the game's capture keys link
// options/giflib/; builds without them link options/no_gif/, which refuses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace game {

inline constexpr int GIF_PALETTE_SIZE = 256; // entries

struct PaletteEntry {
    std::uint8_t r, g, b;
};

struct GifPalette {
    PaletteEntry colors[GIF_PALETTE_SIZE];
    int exact_count; // the first entries, the game's own colours
};

struct GifEncoder; // the encoder's own state, behind this interface

// A new encoder for frames of `width` x `height` pixels in `palette`, looping
// for ever, that writes into `file` (which stays the caller's): the header
// now, each frame whole once it is encoded. Nothing on failure, with `error`
// set.
GifEncoder* gif_encoder_start(std::FILE* file, int width, int height, const GifPalette& palette, std::string& error);

// Encodes one frame of width x height palette indices, shown for `delay_cs`
// centiseconds, and writes it. False when it could not be written whole.
bool gif_encoder_add_frame(GifEncoder* encoder, const std::uint8_t* indices, int delay_cs, std::string& error);

// Writes the file's end; the encoder is gone afterwards, whatever the result.
bool gif_encoder_finish(GifEncoder* encoder, std::string& error);

} // namespace game
