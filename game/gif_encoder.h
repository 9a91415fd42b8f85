// GIF encoding of a recording, frame by frame, into a file as the frames come,
// and the palette it takes. Builds with the game's capture keys link
// options/giflib/; builds without them link options/no_gif/, which refuses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace game {

inline constexpr int GIF_PALETTE_SIZE = 256;    // entries
inline constexpr int MAX_GIF_DELAY_CS = 0xffff; // a frame's delay is 16 bits wide

struct PaletteEntry {
    std::uint8_t r, g, b;
};

struct GifPalette {
    PaletteEntry colors[GIF_PALETTE_SIZE];
    int exact_count; // the first entries, the game's own colours
};

struct GifEncoder; // the encoder's own state, behind this interface

// A new encoder for frames of `width` x `height` pixels in `palette`, looping
// for ever, that writes into `file` (which stays the caller's), from its
// position: the header now, each frame whole once it is encoded, and the
// GIF's trailer after each, so that the file is a whole GIF whatever ends the
// game. The file is left just after that trailer, where the next frame
// expects it. Nothing on failure, with `error` set.
GifEncoder* gif_encoder_start(std::FILE* file, int width, int height, const GifPalette& palette, std::string& error);

// Encodes one frame of width x height palette indices, shown for `delay_cs`
// centiseconds (at most MAX_GIF_DELAY_CS), and writes it over the trailer,
// with the trailer after it. False when it could not be written whole: the
// file may then hold part of it after the trailer of the frame before.
bool gif_encoder_add_frame(GifEncoder* encoder, const std::uint8_t* indices, int delay_cs, std::string& error);

// Ends the encoder, which is gone afterwards, whatever the result. The file
// ends in its trailer already: nothing is written.
bool gif_encoder_finish(GifEncoder* encoder, std::string& error);

} // namespace game
