// The layouts that the window tests start the game with, so that a test that
// needs the way free or a tree ahead has it at the first start. The seeds were
// found once by trying seeds from 1 up with the game's own generator;
// tests/unit/trees_test.cpp checks that each still gives what is said here,
// and the tests that start from them check it on the screen too, so a changed
// generator fails with a sentence rather than a flake. tests/web/common.js
// names the same seeds for the page.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace game::testing {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// Its whole layout is written down in seed-4.txt beside this file.
inline constexpr std::uint32_t OPEN_LAYOUT_SEED = 4;
inline constexpr const char* OPEN_LAYOUT_FILE = "tests/layouts/seed-4.txt"; // relative to the source folder
inline constexpr int OPEN_LAYOUT_TREES = 617;

// The start cell free, and the first tree right of it in its row this many
// cells away; the cells left of, above and below the start free as well.
inline constexpr std::uint32_t TREE_LAYOUT_SEED = 2;
inline constexpr int TREE_LAYOUT_TREE_AT = 7; // cells right of the start

// No tree from the start up to the grid's top edge and this many cells right
// of it (x 5 to 18, y 0 to 5), nor in the top-left cell, so that the space
// beyond the top edge is open: room for a diagonal walk right and up.
inline constexpr std::uint32_t DIAGONAL_LAYOUT_SEED = 40;
inline constexpr int DIAGONAL_LAYOUT_RIGHT = 13; // cells right of the start

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The rows of a layout file (y = 0 first; 'T' a tree, '.' none), without its
// comment lines; empty when the file cannot be read.
inline std::vector<std::string> read_layout_rows(const std::string& path)
{
    std::vector<std::string> rows;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') rows.push_back(line);
    }
    return rows;
}

} // namespace game::testing
