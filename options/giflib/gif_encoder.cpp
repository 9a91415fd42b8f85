// The GIF encoder on Debian's giflib. giflib hands its output over in small
// pieces; they are gathered into one buffer and written to the file a whole
// frame at a time, so that the buffer never holds more than one frame and a
// game killed between two writes leaves a file that ends on a whole frame.
// A write that fails may still have put out part of its frame: the recording
// then cuts the file back to where its last whole frame ended (stop_recording).
#include "game/gif_encoder.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <gif_lib.h>

namespace game {

// Application extension that makes viewers loop the animation for ever.
static constexpr char LOOP_APPLICATION[] = "NETSCAPE2.0";
static constexpr unsigned char LOOP_FOREVER[] = {1, 0, 0}; // sub-block 1, loop count 0 (little endian)
static constexpr int COLOR_RESOLUTION = 8;                 // bits per primary in the palette

struct GifEncoder {
    GifFileType* gif;
    std::FILE* file;
    std::vector<std::uint8_t> pending; // encoded bytes not yet written; the capacity is kept
    int width, height;                 // pixels
};

static int gather_output(GifFileType* gif, const GifByteType* data, int length)
{
    auto* encoder = static_cast<GifEncoder*>(gif->UserData);
    encoder->pending.insert(encoder->pending.end(), data, data + length);
    return length;
}

static std::string giflib_error(int code)
{
    const char* text = GifErrorString(code);
    return text != nullptr ? text : "GIF encoding failed";
}

// Writes what giflib has given so far.
static bool write_pending(GifEncoder* encoder, std::string& error)
{
    const std::size_t size = encoder->pending.size();
    errno = 0;
    const bool written =
        std::fwrite(encoder->pending.data(), 1, size, encoder->file) == size && std::fflush(encoder->file) == 0;
    if (!written) error = std::strerror(errno != 0 ? errno : EIO);
    encoder->pending.clear();
    return written;
}

static bool put_loop_extension(GifFileType* gif)
{
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof LOOP_APPLICATION - 1, LOOP_APPLICATION) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof LOOP_FOREVER, LOOP_FOREVER) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

GifEncoder* gif_encoder_start(std::FILE* file, int width, int height, const GifPalette& palette, std::string& error)
{
    // The frames are gathered here already: the stream writes each straight
    // through, and keeps nothing of a failed write to try again later.
    std::setvbuf(file, nullptr, _IONBF, 0);
    auto* encoder = new GifEncoder{nullptr, file, {}, width, height};
    int code = 0;
    encoder->gif = EGifOpen(encoder, gather_output, &code);
    if (encoder->gif == nullptr) {
        error = giflib_error(code);
        delete encoder;
        return nullptr;
    }
    GifColorType colors[GIF_PALETTE_SIZE];
    for (int i = 0; i < GIF_PALETTE_SIZE; i++) {
        colors[i] = {palette.colors[i].r, palette.colors[i].g, palette.colors[i].b};
    }
    ColorMapObject* map = GifMakeMapObject(GIF_PALETTE_SIZE, colors);
    EGifSetGifVersion(encoder->gif, true); // the delays need GIF89a
    bool started = map != nullptr &&
                   EGifPutScreenDesc(encoder->gif, width, height, COLOR_RESOLUTION, 0, map) == GIF_OK &&
                   put_loop_extension(encoder->gif);
    GifFreeMapObject(map);
    if (!started) error = giflib_error(encoder->gif->Error);
    started = started && write_pending(encoder, error);
    if (!started) {
        EGifCloseFile(encoder->gif, &code);
        delete encoder;
        return nullptr;
    }
    return encoder;
}

bool gif_encoder_add_frame(GifEncoder* encoder, const std::uint8_t* indices, int delay_cs, std::string& error)
{
    GifFileType* gif = encoder->gif;
    GraphicsControlBlock control = {DISPOSE_DO_NOT, false, delay_cs, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    const size_t extension_length = EGifGCBToExtension(&control, extension);
    bool good =
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extension_length), extension) == GIF_OK &&
        EGifPutImageDesc(gif, 0, 0, encoder->width, encoder->height, false, nullptr) == GIF_OK;
    for (int y = 0; good && y < encoder->height; y++) {
        // giflib takes the row as non-const but only reads it.
        auto* row = const_cast<GifPixelType*>(indices + static_cast<std::size_t>(y) * encoder->width);
        good = EGifPutLine(gif, row, encoder->width) == GIF_OK;
    }
    if (!good) {
        error = giflib_error(gif->Error);
        encoder->pending.clear();
        return false;
    }
    return write_pending(encoder, error);
}

bool gif_encoder_finish(GifEncoder* encoder, std::string& error)
{
    int code = 0;
    bool good = EGifCloseFile(encoder->gif, &code) == GIF_OK;
    if (!good) error = giflib_error(code);
    good = good && write_pending(encoder, error);
    delete encoder;
    return good;
}

} // namespace game
