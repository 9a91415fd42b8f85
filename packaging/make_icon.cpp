// Writes the desktop icons: the player's cell of the tile sheet in the
// player's tint, enlarged without smoothing.
// Usage: make-icon SHEET.png ICON.png SIZE [CELL]
//        make-icon SHEET.png ICON.ico SIZE...
// A PNG holds one icon of SIZE pixels square; an ICO, for Windows, one of each
// SIZE. The cell is enlarged by the largest whole factor that fits SIZE and
// centred on a transparent square, so that every sheet pixel becomes a square
// of whole icon pixels at every size (22 pixels: the cell at 16, with borders
// of 3). With CELL, the cell is enlarged to CELL pixels and centred on a black
// square of SIZE: the web page's home-screen icons, which a phone fills edge
// to edge and may cut to a circle.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <raylib.h>

#include "game/window_icon.h"
#include "game/world.h"

namespace {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
constexpr int ICO_MOST = 256;       // pixels: an ICO entry holds at most this square
constexpr int PNG_MOST = 1024;      // pixels
constexpr int ICO_HEADER_SIZE = 6;  // bytes: reserved, type, image count
constexpr int ICO_ENTRY_SIZE = 16;  // bytes: one directory entry
constexpr int DIB_HEADER_SIZE = 40; // bytes: a BITMAPINFOHEADER

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Appends `value` in `bytes` bytes, least significant first, as ICO files store numbers.
void put_le(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; i++) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// An entry's image as Windows' own icons hold the small sizes: a 32-bit
// bitmap, rows bottom up and blue first, with the AND mask that readers
// without alpha use (a set bit is transparent), its rows padded to 4 bytes.
void put_bitmap(std::vector<unsigned char>& out, const Image& image)
{
    const int mask_row = (image.width + 31) / 32 * 4; // bytes
    const auto pixels = static_cast<const Color*>(image.data);
    put_le(out, DIB_HEADER_SIZE, 4);
    put_le(out, static_cast<std::uint32_t>(image.width), 4);
    put_le(out, static_cast<std::uint32_t>(image.height * 2), 4); // the colours and the mask
    put_le(out, 1, 2);                                            // colour planes
    put_le(out, 32, 2);                                           // bits per pixel
    put_le(out, 0, 4);                                            // not compressed
    put_le(out, static_cast<std::uint32_t>((image.width * 4 + mask_row) * image.height), 4);
    for (int i = 0; i < 4; i++) put_le(out, 0, 4); // resolution and palette: none
    for (int y = image.height - 1; y >= 0; y--) {
        for (int x = 0; x < image.width; x++) {
            const Color c = pixels[y * image.width + x];
            out.insert(out.end(), {c.b, c.g, c.r, c.a});
        }
    }
    for (int y = image.height - 1; y >= 0; y--) {
        std::vector<unsigned char> row(static_cast<std::size_t>(mask_row), 0);
        for (int x = 0; x < image.width; x++) {
            if (pixels[y * image.width + x].a == 0) row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
}

// An ICO file of `images`, smallest first: the 256-pixel one as PNG (read by
// Windows Vista and later, and far smaller), the others as bitmaps.
bool export_ico(const std::vector<Image>& images, const char* path)
{
    std::vector<std::vector<unsigned char>> data;
    for (const Image& image : images) {
        std::vector<unsigned char>& bytes = data.emplace_back();
        if (image.width < ICO_MOST) {
            put_bitmap(bytes, image);
            continue;
        }
        int png_size = 0;
        unsigned char* png = ExportImageToMemory(image, ".png", &png_size);
        if (png == nullptr) return false;
        bytes.assign(png, png + png_size);
        MemFree(png);
    }
    std::vector<unsigned char> file;
    put_le(file, 0, 2); // reserved
    put_le(file, 1, 2); // an icon, not a cursor
    put_le(file, static_cast<std::uint32_t>(images.size()), 2);
    std::size_t at = ICO_HEADER_SIZE + ICO_ENTRY_SIZE * images.size(); // where the first image starts
    for (std::size_t i = 0; i < images.size(); i++) {
        const auto side = static_cast<std::uint32_t>(images[i].width >= ICO_MOST ? 0 : images[i].width); // 0: 256
        put_le(file, side, 1);
        put_le(file, side, 1);
        put_le(file, 0, 1);  // no palette
        put_le(file, 0, 1);  // reserved
        put_le(file, 1, 2);  // colour planes
        put_le(file, 32, 2); // bits per pixel
        put_le(file, static_cast<std::uint32_t>(data[i].size()), 4);
        put_le(file, static_cast<std::uint32_t>(at), 4);
        at += data[i].size();
    }
    for (const auto& bytes : data) file.insert(file.end(), bytes.begin(), bytes.end());
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}

bool ends_with(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The player's cell at `cell_size` pixels, centred on a square of `size` in `background`.
Image framed_icon(const Image& sheet, int size, int cell_size, Color background)
{
    Image cell = game::player_icon(sheet, cell_size);
    if (cell.data == nullptr || cell_size == size) return cell;
    Image square = GenImageColor(size, size, background);
    const auto at = static_cast<float>((size - cell_size) / 2);
    const auto side = static_cast<float>(cell_size);
    ImageDraw(&square, cell, {0, 0, side, side}, {at, at, side, side}, WHITE);
    UnloadImage(cell);
    return square;
}

// A whole number of at least 1 from `text`; 0 for anything else.
int parse_size(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value > 0 && value <= PNG_MOST ? static_cast<int>(value) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool ico = argc >= 3 && ends_with(argv[2], ".ico");
    if (argc < 4 || (!ico && argc > 5)) {
        std::fputs("usage: make-icon SHEET.png ICON.png SIZE [CELL]\n"
                   "       make-icon SHEET.png ICON.ico SIZE...\n",
                   stderr);
        return 2;
    }
    const int most = ico ? ICO_MOST : PNG_MOST;
    const bool web = !ico && argc == 5;
    const int cell_size = web ? parse_size(argv[4]) : 0;
    bool valid = !web || (cell_size >= game::TILE_SIZE && cell_size % game::TILE_SIZE == 0);
    std::vector<int> sizes;
    for (int i = 3; i < (ico ? argc : 4); i++) {
        const int size = parse_size(argv[i]);
        valid = valid && size >= game::TILE_SIZE && size <= most && cell_size <= size;
        sizes.push_back(size);
    }
    if (!valid) {
        std::fprintf(stderr, "make-icon: SIZE must be from %d to %d, and CELL a multiple of %d no larger than SIZE\n",
                     game::TILE_SIZE, most, game::TILE_SIZE);
        return 2;
    }
    SetTraceLogLevel(LOG_WARNING);
    Image sheet = LoadImage(argv[1]);
    if (sheet.data == nullptr) {
        std::fprintf(stderr, "make-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<Image> icons;
    for (const int size : sizes) {
        const Image icon = web ? framed_icon(sheet, size, cell_size, BLACK)
                               : framed_icon(sheet, size, size / game::TILE_SIZE * game::TILE_SIZE, BLANK);
        if (icon.data == nullptr) break;
        icons.push_back(icon);
    }
    UnloadImage(sheet);
    if (icons.size() != sizes.size()) {
        for (const Image& icon : icons) UnloadImage(icon);
        std::fprintf(stderr, "make-icon: %s holds no player cell\n", argv[1]);
        return 1;
    }
    const bool written = ico ? export_ico(icons, argv[2]) : ExportImage(icons[0], argv[2]);
    for (const Image& icon : icons) UnloadImage(icon);
    if (!written) {
        std::fprintf(stderr, "make-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
