// The icon check, apart from the X11 reading: raylib's and Xlib's headers
// cannot meet in one file (both name a type Font).
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <raylib.h>

#include "tests/window/harness.h"
#include "tests/window/window_identity.h"

namespace game::testing {

namespace {

// Holds an icon's pixels against one cell of the tile sheet, and reads icon files into the
// WindowIcon form that the check takes, ARGB values in rows from top to bottom. The first bytes
// tell the file's kind: a PNG yields one icon, an icon file one for each directory entry, itself a
// PNG or a raw bitmap. The reader reports failure through an empty list and `error`, the check
// through its result.
constexpr int SHEET_CELL = 16;    // pixels
constexpr int PLAYER_COLUMN = 27; // the player's cell in the sheet's first row

} // namespace

::testing::AssertionResult shows_player_cell(const WindowIcon& icon, const std::string& sheet_path,
                                             double mismatch_share)
{
    Image sheet = LoadImage(sheet_path.c_str());
    if (sheet.data == nullptr) return ::testing::AssertionFailure() << "cannot read the tile sheet " << sheet_path;
    ImageFormat(&sheet, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    const auto* sheet_pixels = static_cast<const Color*>(sheet.data);
    int mismatches = 0, opaque = 0;
    std::string first;
    // The cell fills a whole multiple of its size, centred.
    const int factor = std::max(1, std::min(icon.width, icon.height) / SHEET_CELL);
    // A 40-pixel icon gives factor 2, so the cell covers 32 pixels with a margin of 4 on each
    // side; a 48-pixel one gives 3 and no margin.
    const int left = (icon.width - factor * SHEET_CELL) / 2;
    const int top = (icon.height - factor * SHEET_CELL) / 2;
    for (int y = 0; y < icon.height; y++) {
        for (int x = 0; x < icon.width; x++) {
            const int cell_x = x - left;
            const int cell_y = y - top;
            const bool inside =
                cell_x >= 0 && cell_y >= 0 && cell_x < factor * SHEET_CELL && cell_y < factor * SHEET_CELL;
            const int sheet_x = PLAYER_COLUMN * SHEET_CELL + cell_x / factor;
            const int sheet_y = cell_y / factor;
            // `inside` comes first because outside the cell the sheet coordinates point at other
            // pixels or none. With factor 3, cell_x 7 falls in the cell's column 2, so sheet_x is
            // 434.
            const bool drawn = inside && sheet_pixels[sheet_y * sheet.width + sheet_x].a != 0;
            const std::uint32_t pixel = icon.argb[static_cast<std::size_t>(y) * icon.width + x];
            const int alpha = static_cast<int>(pixel >> 24);
            const Rgb colour = {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                                static_cast<std::uint8_t>(pixel)};
            if (alpha >= 128) opaque++;
            // Alpha counts as on or off: 127 passes for transparent, 128 for drawn. Colour matters
            // only where the cell is drawn.
            const bool fits = drawn ? alpha >= 128 && is_player_shade(colour) : alpha < 128;
            if (!fits && mismatches++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "first at (%d, %d): 0x%08x where the cell is %s", x, y, pixel,
                              drawn ? "drawn" : "transparent");
                first = text;
            }
        }
    }
    UnloadImage(sheet);
    const int pixels = icon.width * icon.height;
    // Tested apart from the share: a fully transparent icon misses only the cell's drawn pixels,
    // which a generous share could forgive. An icon of size zero ends here too.
    if (opaque == 0)
        return ::testing::AssertionFailure()
               << "the " << icon.width << " x " << icon.height << " icon has no opaque pixel";
    // The share is of the whole icon, margins included: 0.02 of 32 x 32 is 20.48, so 20 mismatches
    // pass and 21 fail.
    if (mismatches > mismatch_share * pixels) {
        return ::testing::AssertionFailure() << mismatches << " of the " << icon.width << " x " << icon.height
                                             << " icon's " << pixels << " pixels are not the player's cell; " << first;
    }
    return ::testing::AssertionSuccess();
}

namespace {

// Goes from the last byte to the first, so 28 00 00 00 gives 40. It checks no bounds: callers make
// sure that `count` bytes, at most 4, lie at `at`.
std::uint32_t read_le(const std::vector<unsigned char>& bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; i--) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// An image of raylib's, turned to ARGB rows top to bottom.
WindowIcon icon_of(Image image)
{
    ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    WindowIcon icon = {image.width, image.height, {}};
    const auto* pixels = static_cast<const Color*>(image.data);
    for (int i = 0; i < image.width * image.height; i++) {
        const Color c = pixels[i];
        icon.argb.push_back(std::uint32_t{c.a} << 24 | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b);
    }
    // `image` is a copy of the caller's struct, but its pixels are the caller's, and ImageFormat
    // may have replaced them. They are freed here, so the caller must neither use nor unload its
    // own image afterwards.
    UnloadImage(image);
    return icon;
}

// A 32-bit bitmap of an ICO entry, `side` pixels square, at `bytes`[at, at + size).
std::optional<WindowIcon> read_bitmap(const std::vector<unsigned char>& bytes, std::size_t at, std::size_t size,
                                      int side)
{
    constexpr std::size_t HEADER = 40; // bytes
    const std::size_t colours = static_cast<std::size_t>(side) * side * 4;
    if (size < HEADER + colours || read_le(bytes, at, 4) != HEADER) return std::nullopt;
    // In an ICO entry the header's height covers the colours and the one-bit mask after them, so a
    // 32-pixel icon says 64. The mask is not read, which is why a longer entry passes the size
    // test.
    if (static_cast<int>(read_le(bytes, at + 4, 4)) != side ||
        static_cast<int>(read_le(bytes, at + 8, 4)) != 2 * side || read_le(bytes, at + 14, 2) != 32 ||
        read_le(bytes, at + 16, 4) != 0) {
        return std::nullopt;
    }
    WindowIcon icon = {side, side, std::vector<std::uint32_t>(static_cast<std::size_t>(side) * side)};
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            // Rows bottom up, blue, green, red and alpha.
            const std::size_t pixel = at + HEADER + (static_cast<std::size_t>(side - 1 - y) * side + x) * 4;
            // Bytes 10 20 30 ff, read little-endian, are 0xff302010, already ARGB. With side 32,
            // row 0 comes from stored row 31, 3968 bytes after the header.
            icon.argb[static_cast<std::size_t>(y) * side + x] = read_le(bytes, pixel, 4);
        }
    }
    return icon;
}

} // namespace

std::vector<WindowIcon> read_icon_file(const std::string& path, std::string& error)
{
    int size = 0;
    unsigned char* data = LoadFileData(path.c_str(), &size);
    if (data == nullptr) {
        error = "cannot read " + path;
        return {};
    }
    const std::vector<unsigned char> bytes(data, data + size);
    UnloadFileData(data);
    // Serves for the whole file and for each entry. A raw bitmap's header starts 28 00 00 00, so
    // it cannot pass for a PNG.
    const auto is_png = [&](std::size_t at) {
        return bytes.size() >= at + 4 && bytes[at + 1] == 'P' && bytes[at + 2] == 'N';
    };
    if (is_png(0)) {
        Image image = LoadImageFromMemory(".png", bytes.data(), size);
        if (image.data == nullptr) error = path + " is no PNG raylib reads";
        return image.data == nullptr ? std::vector<WindowIcon>{} : std::vector<WindowIcon>{icon_of(image)};
    }
    if (bytes.size() < 6 || read_le(bytes, 0, 2) != 0 || read_le(bytes, 2, 2) != 1) {
        error = path + " is neither a PNG nor an icon file";
        return {};
    }
    const std::size_t count = read_le(bytes, 4, 2);
    std::vector<WindowIcon> icons;
    for (std::size_t i = 0; i < count; i++) {
        // Six bytes of header, then 16 for each entry: entry 2 starts at byte 38.
        const std::size_t entry = 6 + 16 * i;
        if (bytes.size() < entry + 16) {
            error = path + "'s directory is cut short";
            return {};
        }
        const int side = bytes[entry] == 0 ? 256 : bytes[entry]; // 0 stands for 256
        const std::size_t image_size = read_le(bytes, entry + 8, 4);
        const std::size_t at = read_le(bytes, entry + 12, 4);
        if (bytes[entry + 1] != bytes[entry] || at + image_size > bytes.size()) {
            error = path + "'s entry " + std::to_string(i) + " is not square or lies outside the file";
            return {};
        }
        std::optional<WindowIcon> icon;
        if (is_png(at)) {
            Image image = LoadImageFromMemory(".png", bytes.data() + at, static_cast<int>(image_size));
            if (image.data != nullptr) icon = icon_of(image);
        } else {
            icon = read_bitmap(bytes, at, image_size, side);
        }
        // An embedded PNG carries its own size, which may differ from the directory's. One bad
        // entry drops the icons already read.
        if (!icon || icon->width != side || icon->height != side) {
            error = path + "'s entry " + std::to_string(i) + " is no " + std::to_string(side) + " pixel image";
            return {};
        }
        icons.push_back(*icon);
    }
    return icons;
}

} // namespace game::testing
