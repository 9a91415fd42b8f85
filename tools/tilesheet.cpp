// Reader of the tile sheet's text description; see tilesheet.h for the format.
#include "tools/tilesheet.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace game {

namespace {

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// Colours by pixel character; `defined` marks the characters the legend names.
struct Legend {
    // Both tables have one slot per byte value and are indexed by unsigned char, so no input byte
    // can fall outside them.
    std::array<bool, 256> defined{};
    std::array<Color, 256> colors{};
};

// The cell block being read: where it starts, which cell, how many rows so far.
struct OpenBlock {
    bool open = false;
    // Kept so that a block that ends too early is reported at its 'cell' line rather than where
    // the shortage was noticed.
    int header_line = 0;
    int column = 0;
    int row = 0;
    int rows_read = 0;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

bool is_blank(char c)
{
    // Counting '\r' as blank lets files with CRLF line endings parse the same as those with LF.
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim_right(std::string_view s)
{
    while (!s.empty() && is_blank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Runs of blanks count as one separator and no returned word is ever empty, so callers may use
// front() on any word. The views point into the caller's text and are valid only as long as it is.
std::vector<std::string_view> split_words(std::string_view s)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_blank(s[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < s.size() && !is_blank(s[i])) {
            ++i;
        }
        if (i > start) {
            words.push_back(s.substr(start, i - start));
        }
    }
    return words;
}

// The whole word as an integer in [lo, hi]; false for anything else.
bool parse_int(std::string_view word, int lo, int hi, int& out)
{
    int value = 0;
    const char* first = word.data();
    const char* last = word.data() + word.size();
    const auto [end, err] = std::from_chars(first, last, value);
    // The end check rejects trailing characters, as in "12x", and err covers both non-numbers and
    // values too large for int. On failure out is left untouched.
    if (err != std::errc{} || end != last || value < lo || value > hi) {
        return false;
    }
    out = value;
    return true;
}

// A pixel character as the user sees it: 'x', or its byte value when unprintable.
std::string quote_char(char c)
{
    // Plain char may be signed, so the byte is converted first; otherwise values from 0x80 up
    // could compare as negative and print with extra digits.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x21 && byte <= 0x7e) {
        return std::string("'") + c + "'";
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "byte 0x%02x", static_cast<unsigned>(byte));
    return buffer;
}

std::string cell_name(int column, int row)
{
    return "cell " + std::to_string(column) + " " + std::to_string(row);
}

// Every failure is built here: ok stays false and the sheet stays empty, so a half-filled sheet
// never reaches the caller.
TileSheetParse fail(int line, std::string message)
{
    TileSheetParse parse;
    parse.error_line = line;
    parse.error = std::move(message);
    return parse;
}

// Must list the same keywords that parse_tile_sheet handles, since it decides when an open block
// is reported as short of rows.
bool is_directive(std::string_view word)
{
    return word == "sheet" || word == "legend" || word == "cell";
}

} // namespace

// Makes one pass over the lines with two states: inside a cell block each line is a pixel row,
// outside it each line is a directive, comment or blank. The first fault ends the parse.
TileSheetParse parse_tile_sheet(std::string_view text)
{
    TileSheet sheet;
    bool have_sheet = false;
    Legend legend;
    std::vector<bool> cell_seen;
    OpenBlock block;
    int columns = 0;
    int rows = 0;

    int line_number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = trim_right(text.substr(pos, end - pos));
        // Steps past the newline. For a last line without one, pos becomes size + 1 and the loop
        // ends; a final newline does not produce an extra empty line.
        pos = end + 1;
        ++line_number;

        const std::vector<std::string_view> words = split_words(line);

        // Tested before comments are skipped, so a line starting with ';' inside a block is
        // treated as a pixel row.
        if (block.open) {
            // A blank line or a new directive inside a block means rows are missing.
            if (words.empty() || is_directive(words.front())) {
                return fail(block.header_line, cell_name(block.column, block.row) + " has " +
                                                   std::to_string(block.rows_read) + " rows, expected " +
                                                   std::to_string(SHEET_CELL_SIZE));
            }
            // The length is in bytes after trailing blanks are trimmed; leading blanks still
            // count.
            if (line.size() != static_cast<std::size_t>(SHEET_CELL_SIZE)) {
                return fail(line_number, "row has " + std::to_string(line.size()) + " characters, expected " +
                                             std::to_string(SHEET_CELL_SIZE));
            }
            const int y = block.row * SHEET_CELL_SIZE + block.rows_read;
            for (int i = 0; i < SHEET_CELL_SIZE; ++i) {
                const auto c = static_cast<unsigned char>(line[static_cast<std::size_t>(i)]);
                // Only legend lines above this row have been stored, so a character has to be
                // defined before the first cell that uses it.
                if (!legend.defined[c]) {
                    return fail(line_number, "unknown pixel character " +
                                                 quote_char(line[static_cast<std::size_t>(i)]) + " at column " +
                                                 std::to_string(i + 1) + " (not in the legend)");
                }
                const int x = block.column * SHEET_CELL_SIZE + i;
                // Stays in range because the cell was checked against the sheet when its block
                // opened. In a sheet 64 wide, character 5 of row 3 in cell 2 1 has x = 37 and y =
                // 19, giving index 19 * 64 + 37 = 1253.
                sheet.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(sheet.width) +
                             static_cast<std::size_t>(x)] = legend.colors[c];
            }
            if (++block.rows_read == SHEET_CELL_SIZE) {
                block.open = false;
            }
            continue;
        }

        // A ';' starts a comment only as the first non-blank character; after a directive it would
        // count as an extra word and fail the word count.
        if (words.empty() || words.front().front() == ';') {
            continue;
        }
        const std::string_view keyword = words.front();

        if (keyword == "sheet") {
            if (have_sheet) {
                return fail(line_number, "sheet size given twice");
            }
            int width = 0;
            int height = 0;
            // The word count is tested first, so the short-circuit keeps words[1] and words[2]
            // from being read when they do not exist.
            if (words.size() != 3 || !parse_int(words[1], 1, SHEET_MAX_DIMENSION, width) ||
                !parse_int(words[2], 1, SHEET_MAX_DIMENSION, height)) {
                return fail(line_number, "expected 'sheet WIDTH HEIGHT' with sizes from 1 to " +
                                             std::to_string(SHEET_MAX_DIMENSION));
            }
            // Whole cells only: a width of 40 leaves 8 over and is rejected, which makes the
            // divisions below exact.
            if (width % SHEET_CELL_SIZE != 0 || height % SHEET_CELL_SIZE != 0) {
                return fail(line_number, "sheet size " + std::to_string(width) + " x " + std::to_string(height) +
                                             " is not a multiple of " + std::to_string(SHEET_CELL_SIZE));
            }
            have_sheet = true;
            sheet.width = width;
            sheet.height = height;
            // Starts fully transparent, so cells that are never described need no further
            // handling.
            sheet.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Color{0, 0, 0, 0});
            columns = width / SHEET_CELL_SIZE;
            rows = height / SHEET_CELL_SIZE;
            cell_seen.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), false);
            continue;
        }

        // Comes before the sheet check so that a misspelt keyword is reported as unknown, not as
        // being out of order.
        if (keyword != "legend" && keyword != "cell") {
            return fail(line_number, "unknown directive '" + std::string(keyword) + "'");
        }
        if (!have_sheet) {
            return fail(line_number, "'sheet WIDTH HEIGHT' must come before '" + std::string(keyword) + "'");
        }

        if (keyword == "legend") {
            if (words.size() != 6) {
                return fail(line_number, "expected 'legend CHARACTER RED GREEN BLUE ALPHA'");
            }
            const std::string_view symbol = words[1];
            // One character means one byte here, so a multi-byte UTF-8 symbol is refused. Blanks
            // cannot be symbols either, because split_words drops them.
            if (symbol.size() != 1 || symbol.front() == ';') {
                return fail(line_number, "legend character must be one character other than ';'");
            }
            std::array<int, 4> channel{};
            for (std::size_t i = 0; i < channel.size(); ++i) {
                if (!parse_int(words[2 + i], 0, 255, channel[i])) {
                    return fail(line_number, "colour value '" + std::string(words[2 + i]) + "' is not 0 to 255");
                }
            }
            const auto c = static_cast<unsigned char>(symbol.front());
            if (legend.defined[c]) {
                return fail(line_number, "legend character " + quote_char(symbol.front()) + " defined twice");
            }
            legend.defined[c] = true;
            legend.colors[c] = Color{static_cast<unsigned char>(channel[0]), static_cast<unsigned char>(channel[1]),
                                     static_cast<unsigned char>(channel[2]), static_cast<unsigned char>(channel[3])};
            continue;
        }

        // keyword == "cell"
        int column = 0;
        int row = 0;
        // This is a coarse range check for the syntax message; the exact limit depends on the
        // sheet and follows below.
        if (words.size() != 3 || !parse_int(words[1], 0, SHEET_MAX_DIMENSION, column) ||
            !parse_int(words[2], 0, SHEET_MAX_DIMENSION, row)) {
            return fail(line_number, "expected 'cell COLUMN ROW' with non-negative numbers");
        }
        // A 64 x 32 sheet has 4 x 2 cells, so "cell 3 1" is the last one accepted and "cell 4 0"
        // fails here.
        if (column >= columns || row >= rows) {
            return fail(line_number, cell_name(column, row) + " is outside the sheet of " + std::to_string(columns) +
                                         " x " + std::to_string(rows) + " cells");
        }
        // Row-major cell number: with 4 columns, cell 2 1 gets index 1 * 4 + 2 = 6.
        const std::size_t index =
            static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column);
        if (cell_seen[index]) {
            return fail(line_number, cell_name(column, row) + " defined twice");
        }
        cell_seen[index] = true;
        // Opens the block with no rows read, and the following lines go to the row branch until 16
        // have been stored.
        block = OpenBlock{true, line_number, column, row, 0};
    }

    // Text that ends in the middle of a block has no later line to reveal the shortage, so it is
    // caught here.
    if (block.open) {
        return fail(block.header_line, cell_name(block.column, block.row) + " has " + std::to_string(block.rows_read) +
                                           " rows, expected " + std::to_string(SHEET_CELL_SIZE));
    }
    // Only text made up of blank lines and comments, or none at all, gets this far without a sheet
    // line.
    if (!have_sheet) {
        return fail(1, "missing 'sheet WIDTH HEIGHT' line");
    }

    TileSheetParse parse;
    parse.ok = true;
    parse.sheet = std::move(sheet);
    return parse;
}

TileSheetParse load_tile_sheet(const std::string& path)
{
    // Binary mode passes line endings through unchanged; trim_right removes any '\r'.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return fail(0, "cannot open file");
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        return fail(0, "cannot read file");
    }
    // The local text outlives the parse, and the result holds its own strings and pixels rather
    // than views into it.
    return parse_tile_sheet(text);
}

std::string describe_tile_sheet_error(std::string_view source_name, const TileSheetParse& parse)
{
    std::string out(source_name);
    if (parse.error_line > 0) {
        // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) about ":" + std::string.
        out += ':';
        out += std::to_string(parse.error_line);
    }
    out += ": ";
    out += parse.error;
    return out;
}

// Does no bounds check: x equal to width would land on the first pixel of the next row, and larger
// values may leave the vector.
Color tile_sheet_pixel(const TileSheet& sheet, int x, int y)
{
    return sheet
        .pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(sheet.width) + static_cast<std::size_t>(x)];
}

} // namespace game
