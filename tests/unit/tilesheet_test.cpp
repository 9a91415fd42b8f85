// The tile sheet reader and the committed sheet: the PNG matches its text source,
// the figure cells hold tintable pixels, and bad input is reported at the right line.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <raylib.h>

#include "tools/tilesheet.h"

#ifndef VASK_SOURCE_DIR
#error "VASK_SOURCE_DIR must hold the project root as a string literal"
#endif

namespace game {
namespace {

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

const std::string SOURCE_DIR = VASK_SOURCE_DIR;
// These globals are built in the order they stand in, so SOURCE_DIR must stay above the paths made
// from it. Starting from the project root lets the tests find the assets from any working
// directory.
const std::string SHEET_TEXT_PATH = SOURCE_DIR + "/assets/tiles.txt";
const std::string SHEET_PNG_PATH = SOURCE_DIR + "/assets/tiles.png";

// At 16 pixels a cell, 448 is 28 columns and 32 is two rows: just enough for the player's cell in
// column 27 and the tree's in row 1.
inline constexpr int MIN_SHEET_WIDTH = 448;
inline constexpr int MIN_SHEET_HEIGHT = 32;
inline constexpr unsigned char LIGHTEST_GREY_FLOOR = 160; // darkest channel value still counted as light grey

// Color is a plain C struct without an == of its own, so the channels are compared one by one.
// Alpha counts too: two fully transparent pixels with different red values are not the same.
bool same_color(Color a, Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

std::string color_text(Color c)
{
    // The channels are unsigned char, which a stream would print as characters; std::to_string
    // turns them into numbers first.
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

// The committed PNG, decoded to RGBA; empty when it cannot be loaded.
TileSheet load_png_sheet(const std::string& path)
{
    // Keeps raylib's info lines about each loaded image out of the test output. The level is
    // global and stays set after the call.
    SetTraceLogLevel(LOG_WARNING);
    TileSheet sheet;
    Image image = LoadImage(path.c_str());
    // A failed load leaves the sheet without pixels, so callers must assert that pixels is not
    // empty before they read any.
    if (image.data == nullptr) {
        return sheet;
    }
    // The conversion gives one RGBA Color per pixel whatever format the PNG is stored in, so the
    // result can be compared directly with a parsed sheet. The array is separate from the image
    // and needs its own unload.
    Color* colors = LoadImageColors(image);
    if (colors != nullptr) {
        sheet.width = image.width;
        sheet.height = image.height;
        // The pixels are copied row by row from the top before the array is released. The width is
        // widened before the multiplication so that the product is not worked out as an int.
        sheet.pixels.assign(colors, colors + static_cast<std::ptrdiff_t>(image.width) * image.height);
        UnloadImageColors(colors);
    }
    UnloadImage(image);
    return sheet;
}

// A 32 x 16 sheet text with one cell block for cell (1, 0) whose rows come from `rows`.
// Line numbers: 1 sheet, 2-4 legend, 5 cell header, 6-21 rows.
std::string small_sheet(const std::vector<std::string>& rows)
{
    std::string text = "sheet 32 16\n"
                       "legend . 0 0 0 0\n"
                       "legend # 255 255 255 255\n"
                       "legend + 200 200 200 255\n"
                       "cell 1 0\n";
    // Row count and row lengths are not checked here, so the malformed cases can pass any text. An
    // empty string becomes a blank line, and a row may even hold a directive such as "cell 0 0".
    for (const std::string& row : rows) {
        text += row + "\n";
    }
    return text;
}

// A full cell of transparent pixels, since small_sheet's legend gives '.' an alpha of 0. Tests
// change single rows of it.
std::vector<std::string> plain_rows()
{
    return std::vector<std::string>(SHEET_CELL_SIZE, "................");
}

// Plain rows with row `index` replaced.
std::vector<std::string> rows_with(int index, const std::string& row)
{
    std::vector<std::string> rows = plain_rows();
    rows[static_cast<std::size_t>(index)] = row;
    return rows;
}

// ---------------------------------------------------------------------------
// Reading well-formed text
// ---------------------------------------------------------------------------

TEST(TileSheetParse, PlacesCellPixelsAndLeavesTheRestTransparent)
{
    // Cell (1, 0) starts at x = 16, so column c of row r must land on pixel (16 + c, r). In row 3
    // the '+' in column 3 gives (19, 3) and the '#' in columns 14 and 15 give (30, 3) and (31, 3).
    std::vector<std::string> rows = plain_rows();
    rows[0] = "#...............";
    rows[3] = "...+..........##";
    rows[15] = "...............+";
    // The comment and the blank line in front check that both are skipped before the sheet size.
    const TileSheetParse parse = parse_tile_sheet("; a comment\n\n" + small_sheet(rows));
    ASSERT_TRUE(parse.ok) << parse.error;
    ASSERT_EQ(parse.sheet.width, 32);
    ASSERT_EQ(parse.sheet.height, 16);
    ASSERT_EQ(parse.sheet.pixels.size(), 32U * 16U);

    const Color white{255, 255, 255, 255};
    const Color grey{200, 200, 200, 255};
    const Color clear{0, 0, 0, 0};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            Color expected = clear;
            if ((x == 16 && y == 0) || (x == 30 && y == 3) || (x == 31 && y == 3)) {
                expected = white;
            } else if ((x == 19 && y == 3) || (x == 31 && y == 15)) {
                expected = grey;
            }
            EXPECT_TRUE(same_color(tile_sheet_pixel(parse.sheet, x, y), expected))
                << "pixel (" << x << ", " << y << ") is " << color_text(tile_sheet_pixel(parse.sheet, x, y))
                << ", expected " << color_text(expected);
        }
    }
}

// Every line, directives as well as rows, gets two spaces and a carriage return before its line
// feed. If these counted as pixels, the rows would be longer than 16 and the parse would fail.
TEST(TileSheetParse, AcceptsWindowsLineEndsAndTrailingSpaces)
{
    std::string text = small_sheet(rows_with(2, "..#............."));
    std::string crlf;
    for (char c : text) {
        if (c == '\n') {
            crlf += "  \r\n";
        } else {
            crlf += c;
        }
    }
    const TileSheetParse parse = parse_tile_sheet(crlf);
    ASSERT_TRUE(parse.ok) << parse.error_line << ": " << parse.error;
    // The '#' in column 2 of the cell lands on x = 16 + 2 = 18; its left neighbour shows that
    // nothing has shifted.
    EXPECT_EQ(tile_sheet_pixel(parse.sheet, 18, 2).a, 255);
    EXPECT_EQ(tile_sheet_pixel(parse.sheet, 17, 2).a, 0);
}

// ---------------------------------------------------------------------------
// Reporting malformed text
// ---------------------------------------------------------------------------

struct MalformedCase {
    // Shown by SCOPED_TRACE, so a failure tells which case it belongs to.
    const char* name;
    std::string text;
    int line;             // line the error must name
    const char* fragment; // text the message must contain
};

std::vector<MalformedCase> malformed_cases()
{
    std::vector<std::string> short_block = plain_rows();
    // Drops the last row, so the text ends inside the block.
    short_block.resize(15);
    std::vector<std::string> gap_block = plain_rows();
    gap_block[9] = "";

    return {
        {"unknown pixel character", small_sheet(rows_with(4, ".......x........")), 10, "'x' at column 8"},
        {"space inside a row", small_sheet(rows_with(0, "....... ........")), 6, "unknown pixel character"},
        {"row too short", small_sheet(rows_with(7, "...............")), 13, "15 characters, expected 16"},
        {"row too long", small_sheet(rows_with(15, ".................")), 21, "17 characters, expected 16"},
        {"rows missing at end of file", small_sheet(short_block), 5, "cell 1 0 has 15 rows"},
        {"rows cut short by a blank line", small_sheet(gap_block), 5, "cell 1 0 has 9 rows"},
        {"rows cut short by the next cell", small_sheet(rows_with(12, "cell 0 0")), 5, "cell 1 0 has 12 rows"},
        {"cell column outside the sheet", "sheet 32 16\n\ncell 2 0\n", 3, "outside the sheet"},
        {"cell row outside the sheet", "sheet 32 16\ncell 0 1\n", 2, "outside the sheet"},
        {"negative cell", "sheet 32 16\ncell -1 0\n", 2, "expected 'cell COLUMN ROW'"},
        {"cell with extra words", "sheet 32 16\ncell 0 0 0\n", 2, "expected 'cell COLUMN ROW'"},
        {"cell drawn twice", small_sheet(plain_rows()) + "cell 1 0\n", 22, "cell 1 0 defined twice"},
        {"legend before the sheet size", "legend . 0 0 0 0\nsheet 32 16\n", 1, "must come before"},
        {"no sheet size at all", "; nothing here\n", 1, "missing 'sheet"},
        {"sheet size twice", "sheet 32 16\nsheet 32 16\n", 2, "given twice"},
        {"sheet size off the cell grid", "sheet 40 16\n", 1, "not a multiple of 16"},
        {"sheet size not a number", "sheet wide 16\n", 1, "expected 'sheet WIDTH HEIGHT'"},
        {"colour value too large", "sheet 32 16\nlegend # 255 256 255 255\n", 2, "'256' is not 0 to 255"},
        {"legend entry too short", "sheet 32 16\nlegend # 255 255 255\n", 2, "expected 'legend"},
        {"legend character twice", "sheet 32 16\nlegend # 1 1 1 1\nlegend # 2 2 2 2\n", 3, "defined twice"},
        {"unknown directive", "sheet 32 16\n\n\ncolour # 1 1 1 1\n", 4, "unknown directive 'colour'"},
    };
}

// The checks are EXPECT rather than ASSERT, so one wrong case does not hide those after it. A
// failed parse must also leave no pixels, so that a half-read sheet cannot be mistaken for a whole
// one.
TEST(TileSheetParse, MalformedInputNamesTheFaultyLine)
{
    for (const MalformedCase& c : malformed_cases()) {
        SCOPED_TRACE(c.name);
        const TileSheetParse parse = parse_tile_sheet(c.text);
        EXPECT_FALSE(parse.ok);
        EXPECT_TRUE(parse.sheet.pixels.empty());
        EXPECT_EQ(parse.error_line, c.line) << parse.error;
        EXPECT_NE(parse.error.find(c.fragment), std::string::npos)
            << "message \"" << parse.error << "\" lacks \"" << c.fragment << "\"";
    }
}

TEST(TileSheetParse, ErrorDescriptionNamesSourceAndLine)
{
    const TileSheetParse parse = parse_tile_sheet(small_sheet(rows_with(1, "......")));
    ASSERT_FALSE(parse.ok);
    EXPECT_EQ(describe_tile_sheet_error("tiles.txt", parse), "tiles.txt:7: " + parse.error);
}

TEST(TileSheetParse, MissingFileIsReportedWithoutALine)
{
    const TileSheetParse parse = load_tile_sheet(SOURCE_DIR + "/assets/no-such-sheet.txt");
    EXPECT_FALSE(parse.ok);
    EXPECT_EQ(parse.error_line, 0);
    EXPECT_FALSE(parse.error.empty());
}

// ---------------------------------------------------------------------------
// The committed sheet
// ---------------------------------------------------------------------------

TEST(TileSheetAsset, PngMatchesItsTextSource)
{
    const TileSheetParse parse = load_tile_sheet(SHEET_TEXT_PATH);
    ASSERT_TRUE(parse.ok) << describe_tile_sheet_error(SHEET_TEXT_PATH, parse);
    const TileSheet png = load_png_sheet(SHEET_PNG_PATH);
    ASSERT_FALSE(png.pixels.empty()) << "cannot load " << SHEET_PNG_PATH;
    // The sizes must agree before the pixels are compared, as the loops run over the PNG's size
    // but read both sheets.
    ASSERT_EQ(png.width, parse.sheet.width);
    ASSERT_EQ(png.height, parse.sheet.height);

    int mismatches = 0;
    for (int y = 0; y < png.height; ++y) {
        for (int x = 0; x < png.width; ++x) {
            const Color want = tile_sheet_pixel(parse.sheet, x, y);
            const Color got = tile_sheet_pixel(png, x, y);
            if (!same_color(want, got)) {
                // Only the first five differences are described, so a stale PNG does not flood the
                // output; the rest are still counted for the final check.
                if (mismatches < 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << color_text(got) << " in the PNG, "
                                  << color_text(want) << " in the text";
                }
                ++mismatches;
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << "regenerate assets/tiles.png with scripts/make-tiles";
}

TEST(TileSheetAsset, IsAtLeast448By32)
{
    const TileSheet png = load_png_sheet(SHEET_PNG_PATH);
    ASSERT_FALSE(png.pixels.empty()) << "cannot load " << SHEET_PNG_PATH;
    EXPECT_GE(png.width, MIN_SHEET_WIDTH);
    EXPECT_GE(png.height, MIN_SHEET_HEIGHT);
}

// Column and row count cells, not pixels.
struct FigureCell {
    const char* name;
    int column;
    int row;
};

// A tint multiplies each channel, so white takes on the tint itself and grey a darker shade of it.
// A coloured pixel would distort the tint.
TEST(TileSheetAsset, FigureCellsHoldOnlyWhiteOrLightGrey)
{
    const TileSheet png = load_png_sheet(SHEET_PNG_PATH);
    ASSERT_FALSE(png.pixels.empty()) << "cannot load " << SHEET_PNG_PATH;

    const FigureCell cells[] = {
        {"player", 27, 0},
        {"tree", 0, 1},
    };
    for (const FigureCell& cell : cells) {
        SCOPED_TRACE(cell.name);
        // The player's cell (27, 0) covers x 432 to 447 and y 0 to 15; the tree's cell (0, 1)
        // covers x 0 to 15 and y 16 to 31.
        const int left = cell.column * SHEET_CELL_SIZE;
        const int top = cell.row * SHEET_CELL_SIZE;
        // Stops before a pixel outside a smaller sheet could be read.
        ASSERT_LE(left + SHEET_CELL_SIZE, png.width);
        ASSERT_LE(top + SHEET_CELL_SIZE, png.height);

        int visible = 0;
        for (int y = top; y < top + SHEET_CELL_SIZE; ++y) {
            for (int x = left; x < left + SHEET_CELL_SIZE; ++x) {
                const Color c = tile_sheet_pixel(png, x, y);
                // The colour of a fully transparent pixel does not show, so it is not checked.
                if (c.a == 0) {
                    continue;
                }
                ++visible;
                // Alpha must be exactly 255, so half-transparent edge pixels fail. With equal
                // channels, 160 passes and 159 does not.
                const bool light_grey = c.a == 255 && c.r == c.g && c.g == c.b && c.r >= LIGHTEST_GREY_FLOOR;
                EXPECT_TRUE(light_grey) << "pixel (" << x << ", " << y << ") is " << color_text(c);
            }
        }
        // A recognisable figure covers a fair part of its cell, not a stray dot.
        EXPECT_GE(visible, SHEET_CELL_SIZE * SHEET_CELL_SIZE / 4);
    }
}

} // namespace
} // namespace game
