// The GIF encoder of builds without the game's capture keys (the web page,
// VASK_CAPTURE=off): nothing starts a recording there, and these only refuse.
#include "game/gif_encoder.h"

namespace game {

static constexpr const char* NOT_AVAILABLE = "recording is not available in this build";

GifEncoder* gif_encoder_start(std::FILE*, int, int, const GifPalette&, std::string& error)
{
    error = NOT_AVAILABLE;
    return nullptr;
}

bool gif_encoder_add_frame(GifEncoder*, const std::uint8_t*, int, std::string& error)
{
    error = NOT_AVAILABLE;
    return false;
}

bool gif_encoder_finish(GifEncoder*, std::string& error)
{
    error = NOT_AVAILABLE;
    return false;
}

} // namespace game
