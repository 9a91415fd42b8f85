// The tile sheet as a plain pixel record, and the reader of its text description
// (assets/tiles.txt). No window or GPU is needed; only raylib's Color type is used.
//
// The text format, line by line:
//   ; comment                  ignored, like blank lines, outside cell blocks
//   sheet WIDTH HEIGHT         sheet size in pixels, multiples of 16; comes first
//   legend C R G B A           pixel character C stands for that colour (0..255 each)
//   cell COLUMN ROW            followed by exactly 16 rows of 16 legend characters
// Pixels outside every cell block are transparent (0, 0, 0, 0).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <raylib.h>

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
inline constexpr int SHEET_CELL_SIZE = 16;       // pixels along each edge of a sheet cell
inline constexpr int SHEET_MAX_DIMENSION = 4096; // largest accepted width or height, in pixels

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// A decoded sheet: width * height pixels, row-major, y = 0 at the top.
struct TileSheet {
    int width = 0;
    int height = 0;
    std::vector<Color> pixels;
};

// The outcome of reading a sheet description. On failure `sheet` is empty,
// `error_line` is the 1-based line at fault (0 when the fault is not tied to a
// line, such as an unreadable file) and `error` says what is wrong.
struct TileSheetParse {
    bool ok = false;
    TileSheet sheet;
    int error_line = 0;
    std::string error;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Builds the sheet described by `text`.
TileSheetParse parse_tile_sheet(std::string_view text);

// Reads the file at `path` and parses it; an unreadable file is reported with line 0.
TileSheetParse load_tile_sheet(const std::string& path);

// One line naming the source and the fault, e.g. "tiles.txt:12: row has 15 characters ...".
std::string describe_tile_sheet_error(std::string_view source_name, const TileSheetParse& parse);

// The pixel at (x, y); the caller keeps the coordinates inside the sheet.
Color tile_sheet_pixel(const TileSheet& sheet, int x, int y);

} // namespace game
