// GIF encoding of a recording, frame by frame, into memory. Builds with giflib
// link gif_giflib.cpp; builds without it link gif_none.cpp, which refuses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/capture.h"

namespace game {

struct GifEncoder; // the encoder's own state, behind this interface

// A new encoder for frames of `width` x `height` pixels in `palette`, looping
// for ever; nothing on failure, with `error` set.
GifEncoder* gif_encoder_start(int width, int height, const GifPalette& palette, std::string& error);

// Appends one frame of width x height palette indices, shown for `delay_cs` centiseconds.
bool gif_encoder_add_frame(GifEncoder* encoder, const std::uint8_t* indices, int delay_cs, std::string& error);

// Ends the file and hands its bytes over; the encoder is gone afterwards,
// whatever the result.
bool gif_encoder_finish(GifEncoder* encoder, std::vector<std::uint8_t>& bytes, std::string& error);

} // namespace game
