// The GIF encoder on Debian's giflib.
#include "game/gif_encoder.h"

#include <gif_lib.h>

namespace game {

// Application extension that makes viewers loop the animation for ever.
static constexpr char LOOP_APPLICATION[] = "NETSCAPE2.0";
static constexpr unsigned char LOOP_FOREVER[] = {1, 0, 0}; // sub-block 1, loop count 0 (little endian)
static constexpr int COLOR_RESOLUTION = 8;                 // bits per primary in the palette

struct GifEncoder {
    GifFileType* file;
    std::vector<std::uint8_t> bytes; // the file so far
    int width, height;               // pixels
};

static int append_output(GifFileType* file, const GifByteType* data, int length)
{
    auto* encoder = static_cast<GifEncoder*>(file->UserData);
    encoder->bytes.insert(encoder->bytes.end(), data, data + length);
    return length;
}

static std::string giflib_error(int code)
{
    const char* text = GifErrorString(code);
    return text != nullptr ? text : "GIF encoding failed";
}

static bool put_loop_extension(GifFileType* file)
{
    return EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(file, sizeof LOOP_APPLICATION - 1, LOOP_APPLICATION) == GIF_OK &&
           EGifPutExtensionBlock(file, sizeof LOOP_FOREVER, LOOP_FOREVER) == GIF_OK &&
           EGifPutExtensionTrailer(file) == GIF_OK;
}

GifEncoder* gif_encoder_start(int width, int height, const GifPalette& palette, std::string& error)
{
    auto* encoder = new GifEncoder{nullptr, {}, width, height};
    int code = 0;
    encoder->file = EGifOpen(encoder, append_output, &code);
    if (encoder->file == nullptr) {
        error = giflib_error(code);
        delete encoder;
        return nullptr;
    }
    GifColorType colors[GIF_PALETTE_SIZE];
    for (int i = 0; i < GIF_PALETTE_SIZE; i++) {
        colors[i] = {palette.colors[i].r, palette.colors[i].g, palette.colors[i].b};
    }
    ColorMapObject* map = GifMakeMapObject(GIF_PALETTE_SIZE, colors);
    EGifSetGifVersion(encoder->file, true); // the delays need GIF89a
    const bool started = map != nullptr &&
                         EGifPutScreenDesc(encoder->file, width, height, COLOR_RESOLUTION, 0, map) == GIF_OK &&
                         put_loop_extension(encoder->file);
    GifFreeMapObject(map);
    if (!started) {
        error = giflib_error(encoder->file->Error);
        EGifCloseFile(encoder->file, &code);
        delete encoder;
        return nullptr;
    }
    return encoder;
}

bool gif_encoder_add_frame(GifEncoder* encoder, const std::uint8_t* indices, int delay_cs, std::string& error)
{
    GifFileType* file = encoder->file;
    GraphicsControlBlock control = {DISPOSE_DO_NOT, false, delay_cs, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    const size_t extension_length = EGifGCBToExtension(&control, extension);
    bool good =
        EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extension_length), extension) == GIF_OK &&
        EGifPutImageDesc(file, 0, 0, encoder->width, encoder->height, false, nullptr) == GIF_OK;
    for (int y = 0; good && y < encoder->height; y++) {
        // giflib takes the row as non-const but only reads it.
        auto* row = const_cast<GifPixelType*>(indices + static_cast<std::size_t>(y) * encoder->width);
        good = EGifPutLine(file, row, encoder->width) == GIF_OK;
    }
    if (!good) error = giflib_error(file->Error);
    return good;
}

bool gif_encoder_finish(GifEncoder* encoder, std::vector<std::uint8_t>& bytes, std::string& error)
{
    int code = 0;
    const bool closed = EGifCloseFile(encoder->file, &code) == GIF_OK;
    if (closed) {
        bytes = std::move(encoder->bytes);
    } else {
        error = giflib_error(code);
    }
    delete encoder;
    return closed;
}

} // namespace game
