// The game opens its window, runs and exits with 0 on Escape whatever lies at
// assets/tiles.png; raylib's own warnings are all it says. Anything but a
// regular file, a FIFO that no one writes into too, is said to be missing,
// also one that the sheet turns into as the game opens it.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/window/game_fixture.h"

namespace game::testing {
namespace {

namespace fs = std::filesystem;

struct BadSheet {
    const char* name;
    void (*make)(const fs::path& sheet); // puts something bad at `sheet`, in an existing assets/
    bool missing;                        // the game says the sheet is missing
};

// What raylib says of a sheet that is not there.
constexpr const char* MISSING_SHEET = "WARNING: FILEIO: [assets/tiles.png] Failed to open file";

void write_text(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string real_sheet()
{
    std::ifstream in(fs::path(VASK_SOURCE_DIR) / "assets" / "tiles.png", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const BadSheet BAD_SHEETS[] = {
    {"Missing", [](const fs::path&) {}, true},
    {"EmptyFile", [](const fs::path& sheet) { write_text(sheet, ""); }, false},
    {"TruncatedPng", [](const fs::path& sheet) { write_text(sheet, real_sheet().substr(0, real_sheet().size() / 2)); },
     false},
    {"TextFile", [](const fs::path& sheet) { write_text(sheet, "not a picture\n"); }, false},
    {"SmallerThanTheCellsInUse", [](const fs::path& sheet) { ASSERT_TRUE(write_white_png(sheet.string(), 16, 16)); },
     false},
    {"VeryLarge", [](const fs::path& sheet) { ASSERT_TRUE(write_white_png(sheet.string(), 4096, 4096)); }, false},
    {"Folder", [](const fs::path& sheet) { fs::create_directory(sheet); }, true},
    // Opening a FIFO for reading waits for a writer, here for ever.
    {"Fifo", [](const fs::path& sheet) { ASSERT_EQ(mkfifo(sheet.c_str(), 0600), 0) << std::strerror(errno); }, true},
    {"Unreadable",
     [](const fs::path& sheet) {
         if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
         write_text(sheet, real_sheet());
         fs::permissions(sheet, fs::perms::none);
     },
     false},
};

void PrintTo(const BadSheet& sheet, std::ostream* out)
{
    *out << sheet.name;
}

class BadSheetTest : public GameWindowTest, public ::testing::WithParamInterface<BadSheet> {};

TEST_P(BadSheetTest, GameRunsAndExitsWithZero)
{
    TempDir dir;
    const fs::path assets = fs::path(dir.path) / "assets";
    fs::create_directory(assets);
    GetParam().make(assets / "tiles.png");
    if (IsSkipped() || HasFatalFailure()) return;

    auto game = start_game_until(dir.path, shows_fps_counter);
    ASSERT_TRUE(game) << "the game showed no frame";
    // The counter settles over the first half second: new frames keep coming.
    const Screenshot first = shot;
    ASSERT_TRUE(game->wait_for_frame([&](const Screenshot& s) { return text_changed(first, s); }, shot));
    EXPECT_TRUE(game->running());
    game->press("Escape");
    const auto status = game->wait_for_exit();
    game->release("Escape");
    ASSERT_TRUE(status.has_value()) << "the game did not exit";
    EXPECT_EQ(*status, 0) << game->output();
    if (GetParam().missing) {
        EXPECT_NE(game->output().find(MISSING_SHEET), std::string::npos) << game->output();
    }
}

// A sheet checked by its name and then opened by it can be a FIFO by the
// time it is opened, and the open waits for a writer that never comes. Here
// it turns into one at the moment of the open (tests/window/fifo_at_open.c).
TEST_F(GameWindowTest, ASheetThatTurnsIntoAFifoAsItIsOpenedIsMissingAndHoldsNothingUp)
{
    TempDir dir;
    const fs::path assets = fs::path(dir.path) / "assets";
    fs::create_directory(assets);
    write_text(assets / "tiles.png", real_sheet());
    auto game = start_launch_until(preloaded(Launch{VASK_GAME_BINARY, {}, dir.path, true}, VASK_FIFO_AT_OPEN_LIBRARY),
                                   shows_fps_counter);
    ASSERT_TRUE(game);
    EXPECT_TRUE(fs::is_fifo(assets / "tiles.png")) << "the game never opened its sheet by its name";
    quit(*game);
    EXPECT_NE(game->output().find(MISSING_SHEET), std::string::npos) << game->output();
}

INSTANTIATE_TEST_SUITE_P(Sheets, BadSheetTest, ::testing::ValuesIn(BAD_SHEETS),
                         [](const ::testing::TestParamInfo<BadSheet>& info) { return std::string(info.param.name); });

} // namespace
} // namespace game::testing
