/*
 * Checks the text of the status line, from single numbers up to the whole line for a player on a
 * grid, and the camera's centre for a window size. Numbers are tested first because the line shows
 * its cell coordinates in the same form. Finished lines live in a small ring of shared buffers, so
 * a returned pointer keeps its text only until the ring comes round again.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "game/game.h"
#include "game/tiles.h"

namespace game {
namespace {

std::string text_of(float value)
{
    char out[64];
    const std::size_t length = format_float(out, sizeof out, value);
    // The returned length leaves out the terminating zero, and the text must already be terminated
    // when the call returns.
    EXPECT_EQ(length, std::strlen(out));
    return out;
}

TEST(FormatFloat, ShortestDigitsLaidOutByExponent)
{
    struct Case {
        float value;
        const char* text;
    };
    // The digits are the fewest that still identify the float, and the size of the number picks
    // the layout: 999999 is written out but 1e6 takes an exponent, and 0.0001 is written out but
    // 0.00001 does not. Negative zero loses its sign.
    const Case cases[] = {
        {5.0f, "5"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {-1.0f, "-1"},
        {100.0f, "100"},
        {-37.0f, "-37"},
        {999999.0f, "999999"},
        {1e6f, "1e+06"},
        {1048576.0f, "1.048576e+06"},
        {-1e6f, "-1e+06"},
        {0.5f, "0.5"},
        {0.0001f, "0.0001"},
        {1e-05f, "1e-05"},
        {0.1f, "0.1"}, // digits of the float, not of its double widening
        {123.456f, "123.456"},
        {1.5e-10f, "1.5e-10"},
        {3.4028235e38f, "3.4028235e+38"},
        {16777216.0f, "1.6777216e+07"},
        {-1000001.0f, "-1.000001e+06"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_of(c.value), c.text) << "value " << c.value;
}

TEST(FormatFloat, CutsOffAtTheBufferSize)
{
    char out[4];
    // The full text, "1.048576e+06", has 12 characters. Four bytes hold three of them and the
    // terminator, and the result counts what was written, not what was wanted.
    EXPECT_EQ(format_float(out, sizeof out, 1048576.0f), 3u);
    EXPECT_STREQ(out, "1.0");
}

TEST(StatusLine, CompleteLines)
{
    struct Case {
        Vector2 cell;
        TileType type;
        InteractMode mode;
        const char* text;
    };
    const Case cases[] = {
        {{5, 5}, NOTHING, INTERACT, "POS: [5, 5] : NOTHING | MODE: INTERACT"},
        {{5, 5}, WALL, INTERACT, "POS: [5, 5] : WALL | MODE: INTERACT"},
        {{3, 2}, NOTHING, INTERACT, "POS: [3, 2] : NOTHING | MODE: INTERACT"},
        {{-1, 5}, NOTHING, INTERACT, "POS: [-1, 5] : NOTHING | MODE: INTERACT"},
        {{100, 42}, NOTHING, INTERACT, "POS: [100, 42] : NOTHING | MODE: INTERACT"},
        {{1e6f, 5}, NOTHING, INTERACT, "POS: [1e+06, 5] : NOTHING | MODE: INTERACT"},
        {{-1e6f, -1048576}, NOTHING, INTERACT, "POS: [-1e+06, -1.048576e+06] : NOTHING | MODE: INTERACT"},
        {{0, 0}, DOOR, ATTACK, "POS: [0, 0] : DOOR | MODE: ATTACK"},
        {{0, 0}, FLOOR, INTERACT, "POS: [0, 0] : FLOOR | MODE: INTERACT"},
    };
    for (const Case& c : cases) EXPECT_STREQ(format_status_line(c.cell, c.type, c.mode), c.text);
}

TEST(StatusLine, FourBuffersInTurn)
{
    const char* first = format_status_line({-1000000, -1000000}, NOTHING, INTERACT);
    // A copy, because the buffer behind `first` is written again later in the test.
    const std::string first_text = first;
    // Compares pointers: the calls before the ring comes round must each return some other buffer.
    for (int i = 0; i < STATUS_BUFFER_COUNT - 1; i++) EXPECT_NE(format_status_line({1, 1}, WALL, INTERACT), first);
    EXPECT_EQ(first, first_text);

    // The next line reuses the first buffer, cleared to zero before it is written.
    EXPECT_EQ(format_status_line({1, 1}, WALL, INTERACT), first);
    EXPECT_STREQ(first, "POS: [1, 1] : WALL | MODE: INTERACT");
    // The earlier text in this buffer was longer, so any of its characters left behind the new
    // terminator would show up here.
    for (std::size_t i = std::strlen(first); i < STATUS_BUFFER_SIZE; i++) ASSERT_EQ(first[i], '\0') << "byte " << i;
}

TEST(StatusLine, ShowsTheCellTheTileThereAndTheMode)
{
    static World grid;
    fill_world_grid_with_nothing(grid);
    grid[5][5] = tree_tile;
    struct Case {
        Vector2 position; // pixels
        const char* text;
    };
    // Cells are pixels divided by 16: 1600 and 672 give [100, 42], and -16000016 gives -1000001.
    const Case cases[] = {
        {{80, 80}, "POS: [5, 5] : WALL | MODE: INTERACT"},
        {{96, 80}, "POS: [6, 5] : NOTHING | MODE: INTERACT"},
        {{-16, 80}, "POS: [-1, 5] : NOTHING | MODE: INTERACT"},
        {{1600, 672}, "POS: [100, 42] : NOTHING | MODE: INTERACT"},
        {{16000000, 80}, "POS: [1e+06, 5] : NOTHING | MODE: INTERACT"},
        {{-16000000, -16000016}, "POS: [-1e+06, -1.000001e+06] : NOTHING | MODE: INTERACT"},
    };
    for (const Case& c : cases) {
        const Player p = {c.position, 0.0f, INTERACT};
        EXPECT_STREQ(status_line_for(p, grid), c.text);
    }
    // Off the grid the line names the tile of cell (0, 0).
    grid[0][0] = tree_tile;
    // The same position read NOTHING in the table above; the tile at (0, 0) is all that has
    // changed.
    EXPECT_STREQ(status_line_for(Player{{-16, 80}, 0.0f, INTERACT}, grid), "POS: [-1, 5] : WALL | MODE: INTERACT");
}

TEST(CameraOffset, CentreOfTheWindowUnrounded)
{
    struct Case {
        int width, height;
        float x, y;
    };
    // Odd sizes show that the halving is done in floats: 1281 gives 640.5, where whole-number
    // division would give 640.
    const Case cases[] = {{1280, 720, 640.0f, 360.0f}, {1281, 720, 640.5f, 360.0f}, {1000, 601, 500.0f, 300.5f}};
    for (const Case& c : cases) {
        const Vector2 offset = camera_offset_for_window(c.width, c.height);
        EXPECT_EQ(offset.x, c.x);
        EXPECT_EQ(offset.y, c.y);
    }
}

} // namespace
} // namespace game
