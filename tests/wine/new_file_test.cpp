// Capture files created by the Windows build's own code under Wine: _wopen
// with _O_EXCL creates a file only where nothing is, in binary, and a name
// taken since the search is passed over. scripts/windows --test runs these
// with the variables of wine_test.cpp and
//   VASK_NEW_FILE_EXE  tests/wine/new_file_check.cpp built for Windows.
#include <array>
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

} // namespace
} // namespace game::testing
