// The cost of one recorded frame: the fixed palette that the game uses against
// giflib's colour quantiser, each followed by the GIF encoding, on the README's
// picture of the game (1280 x 720). Prints the time and the encoded size.
#include <cstdint>
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <raylib.h>

#include "game/gif_encoder.h"
#include "game/gif_palette.h"

namespace {

struct Frame {
    int width = 0, height = 0;      // pixels
    std::vector<std::uint8_t> rgba; // rows top down
};

const Frame& game_frame()
{
    static const Frame frame = [] {
        SetTraceLogLevel(LOG_WARNING);
        Image image = LoadImage(VASK_SOURCE_DIR "/docs/screenshot.png");
        ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
        Frame f;
        f.width = image.width;
        f.height = image.height;
        const auto* bytes = static_cast<const std::uint8_t*>(image.data);
        f.rgba.assign(bytes, bytes + static_cast<std::size_t>(image.width) * image.height * 4);
        UnloadImage(image);
        return f;
    }();
    return frame;
}

// Encodes one frame of indices in `palette` into a temporary file and returns
// the file's size (bytes).
std::size_t encode(const Frame& frame, const game::GifPalette& palette, const std::vector<std::uint8_t>& indices)
{
    std::string error;
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return 0;
    game::GifEncoder* encoder = game::gif_encoder_start(file, frame.width, frame.height, palette, error);
    if (encoder != nullptr) {
        game::gif_encoder_add_frame(encoder, indices.data(), 17, error);
        game::gif_encoder_finish(encoder, error);
    }
    const long size = std::ftell(file);
    std::fclose(file);
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

void fixed_palette(benchmark::State& state)
{
    const Frame& frame = game_frame();
    std::vector<std::uint8_t> indices(frame.rgba.size() / 4);
    std::size_t size = 0;
    for (auto _ : state) {
        game::map_to_palette(game::gif_palette(), frame.rgba.data(), indices.size(), indices.data());
        size = encode(frame, game::gif_palette(), indices);
    }
    state.counters["gif_bytes"] = static_cast<double>(size);
}

void giflib_quantiser(benchmark::State& state)
{
    const Frame& frame = game_frame();
    const std::size_t count = frame.rgba.size() / 4;
    std::vector<GifByteType> r(count), g(count), b(count), indices(count);
    std::size_t size = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; i++) {
            r[i] = frame.rgba[4 * i];
            g[i] = frame.rgba[4 * i + 1];
            b[i] = frame.rgba[4 * i + 2];
        }
        int colours = game::GIF_PALETTE_SIZE;
        GifColorType map[game::GIF_PALETTE_SIZE] = {};
        GifQuantizeBuffer(frame.width, frame.height, &colours, r.data(), g.data(), b.data(), indices.data(), map);
        game::GifPalette palette = {};
        for (int i = 0; i < game::GIF_PALETTE_SIZE; i++) palette.colors[i] = {map[i].Red, map[i].Green, map[i].Blue};
        size = encode(frame, palette, indices);
    }
    state.counters["gif_bytes"] = static_cast<double>(size);
}

BENCHMARK(fixed_palette)->Unit(benchmark::kMillisecond);
BENCHMARK(giflib_quantiser)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
