// Kept apart from the X11 code: raylib's and Xlib's headers both define Font.
#include "tests/window/harness.h"

#include <raylib.h>

namespace game::testing {

bool save_png(const Screenshot& shot, const std::string& path)
{
    std::vector<Color> colors;
    colors.reserve(shot.pixels.size());
    for (const Rgb p : shot.pixels) colors.push_back({p.r, p.g, p.b, 255});
    const Image image = {colors.data(), shot.width, shot.height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    return ExportImage(image, path.c_str());
}

bool write_white_png(const std::string& path, int width, int height)
{
    Image image = GenImageColor(width, height, WHITE);
    const bool written = ExportImage(image, path.c_str());
    UnloadImage(image);
    return written;
}

} // namespace game::testing
