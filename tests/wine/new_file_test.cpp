// Capture files created by the Windows build's own code under Wine: _wopen
// with _O_EXCL creates a file only where nothing is, in binary, a name taken
// since the search is passed over, a file held open stays at its name, and a
// recording's offsets past 2 GiB, where a 32-bit long wraps, cut back right. scripts/windows --test runs these
// with the variables of wine_test.cpp and
//   VASK_NEW_FILE_EXE  tests/wine/new_file_check.cpp built for Windows.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/window/harness.h"

namespace game::testing {
namespace {

namespace fs = std::filesystem;

std::string environment_value(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

struct ProgramRun {
    std::string output; // standard output and error, with Windows' line ends made plain
    int status = -1;    // the exit status; -1 when the program did not exit
};

class WineNewFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(environment_value("VASK_NEW_FILE_EXE").empty()) << "VASK_NEW_FILE_EXE names no program";
        ASSERT_FALSE(environment_value("WINEPREFIX").empty()) << "WINEPREFIX must name the test run's own Wine prefix";
    }

    // vask-new-file with `arguments` under Wine, in the test's folder.
    ProgramRun new_file(const std::string& arguments) const
    {
        const std::string wine = environment_value("WINE").empty() ? "/usr/bin/wine" : environment_value("WINE");
        const std::string command = "cd '" + folder.path + "' && WINEDEBUG=-all '" + wine + "' '" +
                                    environment_value("VASK_NEW_FILE_EXE") + "' " + arguments + " 2>&1";
        ProgramRun run;
        std::FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return run;
        std::array<char, 4096> buffer;
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
            for (std::size_t i = 0; i < n; i++) {
                if (buffer[i] != '\r') run.output += buffer[i];
            }
        }
        const int status = pclose(pipe);
        if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
        return run;
    }

    void write(const std::string& name, const std::string& text) const
    {
        std::ofstream(fs::path(folder.path) / name, std::ios::binary) << text;
    }

    std::string read(const std::string& name) const
    {
        std::ifstream in(fs::path(folder.path) / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TempDir folder;
};

TEST_F(WineNewFileTest, OpenNewFileCreatesOnlyWhereNothingIs)
{
    const ProgramRun created = new_file("open free.png new");
    EXPECT_EQ(created.status, 0) << created.output;
    EXPECT_EQ(created.output, "created\n");
    EXPECT_EQ(read("free.png"), "new\n") << "the file was not opened in binary";

    write("taken.png", "an earlier run's");
    for (const char* name : {"taken.png", "free.png"}) {
        SCOPED_TRACE(name);
        const ProgramRun refused = new_file(std::string("open ") + name + " newer");
        EXPECT_EQ(refused.status, 1) << refused.output;
        EXPECT_EQ(refused.output, "exists\n");
    }
    EXPECT_EQ(read("taken.png"), "an earlier run's");
    EXPECT_EQ(read("free.png"), "new\n");
}

TEST_F(WineNewFileTest, ANameTakenSinceTheSearchIsPassedOver)
{
    // The search found number 0 free; two files of the numbers from there
    // appeared before the opening, as from a second game in the same folder.
    write("screenshot000.png", "old");
    write("screenshot001.png", "old");
    const ProgramRun run = new_file("write 0 new");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "written screenshot002.png\n");
    EXPECT_EQ(read("screenshot000.png"), "old");
    EXPECT_EQ(read("screenshot001.png"), "old");
    EXPECT_EQ(read("screenshot002.png"), "new");
}

TEST_F(WineNewFileTest, AFileTheGameHoldsOpenCanNeitherBeRenamedNorRemoved)
{
    const ProgramRun run = new_file("hold screenrec000.gif");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "held\n");
}

TEST_F(WineNewFileTest, AFileIsRemovedOnlyWhereItsNameStillHoldsIt)
{
    write("other.png", "other");
    const ProgramRun run = new_file("remove screenrec000.gif other.png");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "other kept, made removed\n");
    EXPECT_EQ(read("other.png"), "other");
    EXPECT_FALSE(fs::exists(fs::path(folder.path) / "screenrec000.gif"));
}

TEST_F(WineNewFileTest, ARecordingPastTwoGibIsCutBackToItsLastWholeFrame)
{
    // The frames lie past 3 GiB, the file sparse before them: nothing that
    // large is written.
    constexpr std::int64_t OFFSET = (std::int64_t{3} << 30) + 12345; // bytes
    const ProgramRun run = new_file("far " + std::to_string(OFFSET));
    ASSERT_EQ(run.status, 0) << run.output;
    int frames = 0;
    long long whole_bytes = 0;
    ASSERT_EQ(std::sscanf(run.output.c_str(), "kept %d %lld", &frames, &whole_bytes), 2) << run.output;
    EXPECT_EQ(frames, 3);
    EXPECT_GT(whole_bytes, OFFSET) << "the last whole frame's end was not told past 2 GiB";
    const fs::path gif = fs::path(folder.path) / "screenrec000.gif";
    ASSERT_TRUE(fs::exists(gif)) << "the recording was removed";
    EXPECT_EQ(fs::file_size(gif), static_cast<std::uintmax_t>(whole_bytes))
        << "the file was not cut back to its last whole frame and its trailer";
    // The frames from the offset on: each a graphics control extension first,
    // and the trailer last.
    std::ifstream in(gif, std::ios::binary);
    in.seekg(OFFSET);
    const std::string tail{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(tail.size(), static_cast<std::size_t>(whole_bytes - OFFSET));
    EXPECT_EQ(tail.substr(0, 2), "\x21\xf9") << "no frame begins at the offset";
    EXPECT_EQ(tail.back(), '\x3b') << "the file does not end in the trailer";
    EXPECT_EQ(tail.find("part of a frame"), std::string::npos) << "the part of a frame is left";
}

} // namespace
} // namespace game::testing
