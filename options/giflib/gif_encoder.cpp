// The GIF encoder on Debian's giflib. giflib hands its output over in small
// pieces; they are gathered into one buffer and written to the file a whole
// frame at a time, so that the buffer never holds more than one frame. The
// file ends in the GIF's trailer after every frame, so that a game killed at
// any moment (SIGKILL, an abort, a hung display) leaves a whole GIF of the
// frames written so far. The next frame goes over that trailer, in two writes:
// first all of it but its first byte, after the trailer, with a new trailer
// at its end, then its first byte over the old trailer. Until that last byte
// is written a viewer stops at the old trailer, so the file is a whole GIF at
// every moment, even when a write is cut short. A write that fails may still
// have put out part of its frame after the trailer: the recording then cuts
// the file back to where the trailer of its last whole frame ends
// (stop_recording).
#include "game/gif_encoder.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include <gif_lib.h>

#include "game/new_file.h"

namespace game {

// Application extension that makes viewers loop the animation for ever.
static constexpr char LOOP_APPLICATION[] = "NETSCAPE2.0";
static constexpr unsigned char LOOP_FOREVER[] = {1, 0, 0}; // sub-block 1, loop count 0 (little endian)
static constexpr int COLOR_RESOLUTION = 8;                 // bits per primary in the palette
static constexpr std::uint8_t GIF_TRAILER = 0x3b;          // a GIF's last byte, after its last frame

struct GifEncoder {
    GifFileType* gif;
    std::FILE* file;
    std::vector<std::uint8_t> pending; // encoded bytes not yet written; the capacity is kept
    int width, height;                 // pixels
    bool header_written;               // the file ends in a trailer, just before its position
    bool out_of_memory;                // `pending` could not take what giflib gave
};

// giflib is C: nothing may be thrown through it. Output that finds no memory
// is refused, and giflib reports a failed write.
static int gather_output(GifFileType* gif, const GifByteType* data, int length)
{
    auto* encoder = static_cast<GifEncoder*>(gif->UserData);
    try {
        encoder->pending.insert(encoder->pending.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        encoder->out_of_memory = true;
        return 0;
    }
    return length;
}

static std::string giflib_error(const GifEncoder* encoder, int code)
{
    if (encoder->out_of_memory) return std::strerror(ENOMEM);
    const char* text = GifErrorString(code);
    return text != nullptr ? text : "GIF encoding failed";
}

// Writes `size` bytes at `offset` of the file, straight through to the system.
static bool write_at(std::FILE* file, std::int64_t offset, const std::uint8_t* bytes, std::size_t size)
{
    return seek_file_to(file, offset) && std::fwrite(bytes, 1, size, file) == size && std::fflush(file) == 0;
}

// Writes what giflib has given so far, the header or a frame, with the
// trailer after it, from the file's position: over the trailer just before
// it once the header is there, its first byte last. The file is left at its
// new end, just after the new trailer.
static bool write_pending(GifEncoder* encoder, std::string& error)
{
    std::vector<std::uint8_t>& bytes = encoder->pending;
    errno = 0;
    const std::int64_t at = file_offset(encoder->file);
    bool written = !bytes.empty() && at >= 0;
    if (written) {
        // The capacity is kept, so this takes no memory after the first frames.
        bytes.push_back(GIF_TRAILER);
        const std::int64_t first = encoder->header_written ? at - 1 : at; // over the old trailer
        const std::size_t skipped = encoder->header_written ? 1 : 0;      // the first byte, written last
        written = write_at(encoder->file, first + static_cast<std::int64_t>(skipped), bytes.data() + skipped,
                           bytes.size() - skipped) &&
                  (skipped == 0 || write_at(encoder->file, first, bytes.data(), skipped)) &&
                  seek_file_to(encoder->file, first + static_cast<std::int64_t>(bytes.size()));
        encoder->header_written = encoder->header_written || written;
    }
    if (!written) error = std::strerror(errno != 0 ? errno : EIO);
    bytes.clear();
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
    GifEncoder* encoder = nullptr;
    try {
        encoder = new GifEncoder{nullptr, file, {}, width, height, false, false};
    } catch (const std::bad_alloc&) {
        error = std::strerror(ENOMEM);
        return nullptr;
    }
    int code = 0;
    encoder->gif = EGifOpen(encoder, gather_output, &code);
    if (encoder->gif == nullptr) {
        error = giflib_error(encoder, code);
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
    if (!started) error = giflib_error(encoder, encoder->gif->Error);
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
        error = giflib_error(encoder, gif->Error);
        encoder->pending.clear();
        encoder->out_of_memory = false;
        return false;
    }
    return write_pending(encoder, error);
}

bool gif_encoder_finish(GifEncoder* encoder, std::string& error)
{
    int code = 0;
    const bool good = EGifCloseFile(encoder->gif, &code) == GIF_OK;
    if (!good) error = giflib_error(encoder, code);
    // giflib's last output is the trailer, which the file ends in already.
    delete encoder;
    return good;
}

} // namespace game
