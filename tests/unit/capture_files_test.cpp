// Capture file numbering and creation: the lowest free name, never over an
// existing file, and no file left by a write that fails.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "game/capture_files.h"
#include "game/new_file.h"
#include "tests/unit/test_folder.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// Gives the capture tests two helpers over the test's folder. touch() puts the text "old" in a
// file, so a later read() tells whether the code under test replaced it.
class CaptureFolder : public FolderTest {
protected:
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next call looks at the folder. An existing file of that name is truncated.
    void touch(const std::string& name) const { std::ofstream(folder / name) << "old"; }

    // Returns the file's bytes unchanged. A file that cannot be opened reads as an empty string,
    // so comparing with a non-empty text also proves that the file is there.
    std::string read(const std::string& name) const
    {
        std::ifstream in(folder / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// The log's whole path: the working folder's, and the bare name once that
// folder is gone, rather than an exception out of the frame loop.
TEST_F(CaptureFolder, WholePathIsTheWorkingFoldersOrTheNameWhenItIsGone)
{
    // Taken while the working folder still exists, since current_path() throws once it is removed.
    // The checks below are EXPECTs, so a failed one still reaches the line that restores it for
    // the tests that follow.
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    // The system reports the working folder with its links resolved, so the expected path has to
    // be canonical too.
    EXPECT_EQ(capture_file_path("screenshot000.png"), (fs::canonical(folder) / "screenshot000.png").string());
    fs::remove_all(folder);
    EXPECT_EQ(capture_file_path("screenshot000.png"), "screenshot000.png");
    fs::current_path(before);
}

// Three digits are a minimum width, not a limit: 42 is padded to 042, while 1000 and 12345 keep
// all their digits.
TEST(CaptureFileName, ThreeDigitsAtLeast)
{
    EXPECT_EQ(capture_file_name("screenshot", 0, ".png"), "screenshot000.png");
    EXPECT_EQ(capture_file_name("screenshot", 42, ".png"), "screenshot042.png");
    EXPECT_EQ(capture_file_name("screenrec", 999, ".gif"), "screenrec999.gif");
    EXPECT_EQ(capture_file_name("screenrec", 1000, ".gif"), "screenrec1000.gif");
    EXPECT_EQ(capture_file_name("screenrec", 12345, ".gif"), "screenrec12345.gif");
}

TEST_F(CaptureFolder, LowestFreeNumberFillsGapsAndPassesThreeDigits)
{
    struct Case {
        const char* what;
        std::vector<std::string> existing;
        int expected;
    };
    // A number is taken only by its exact padded name with the same prefix and extension. So
    // screenshot0.png does not take 0, and screenshot1000.png alone leaves 0 free; with 0 and 2
    // taken the answer is 1, not 3.
    const Case cases[] = {
        {"empty folder", {}, 0},
        {"two taken", {"screenshot000.png", "screenshot001.png"}, 2},
        {"a gap", {"screenshot000.png", "screenshot002.png"}, 1},
        {"other names", {"screenshot0.png", "screenshot000.gif", "screenrec000.png", "xscreenshot000.png"}, 0},
        {"four digits only", {"screenshot1000.png"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& name : c.existing) touch(name);
        EXPECT_EQ(lowest_free_capture_number(folder, "screenshot", ".png"), c.expected);
    }
}

TEST_F(CaptureFolder, AfterNineHundredNinetyNineComesFourDigits)
{
    // Fills 000 to 999, so that no three-digit name is left.
    for (int i = 0; i < 1000; i++) touch(capture_file_name("screenrec", i, ".gif"));
    ASSERT_EQ(lowest_free_capture_number(folder, "screenrec", ".gif"), 1000);
    std::string error;
    const auto name = write_new_capture_file(folder, "screenrec", ".gif", "GIF", 3, error);
    ASSERT_TRUE(name) << error;
    EXPECT_EQ(*name, "screenrec1000.gif");
}

TEST_F(CaptureFolder, AFolderOrALinkOfThatNameCountsAsTaken)
{
    fs::create_directory(folder / "screenshot000.png");
    // exists() follows a link and would report this name as free, though an entry already stands
    // there.
    fs::create_symlink(folder / "nowhere", folder / "screenshot001.png"); // dangling
    EXPECT_EQ(lowest_free_capture_number(folder, "screenshot", ".png"), 2);

    std::string error;
    const auto name = write_new_capture_file(folder, "screenshot", ".png", "PNG", 3, error);
    ASSERT_TRUE(name) << error;
    EXPECT_EQ(*name, "screenshot002.png");
    EXPECT_TRUE(fs::is_directory(folder / "screenshot000.png"));
    // Had the write gone through the link, it would have created the link's target.
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
}

TEST_F(CaptureFolder, WritingNeverOverwritesAndLeavesOldFilesAlone)
{
    touch("screenshot000.png");
    std::string error;
    const auto first = write_new_capture_file(folder, "screenshot", ".png", "new", 3, error);
    const auto second = write_new_capture_file(folder, "screenshot", ".png", "newer", 5, error);
    ASSERT_TRUE(first && second) << error;
    EXPECT_EQ(*first, "screenshot001.png");
    EXPECT_EQ(*second, "screenshot002.png");
    std::ifstream old(folder / "screenshot000.png");
    std::string text;
    old >> text;
    EXPECT_EQ(text, "old");
    EXPECT_EQ(fs::file_size(folder / "screenshot002.png"), 5u);
}

TEST_F(CaptureFolder, OpenNewFileCreatesOnlyWhereNothingIs)
{
    std::FILE* file = open_new_file(folder / "free.png");
    ASSERT_NE(file, nullptr) << std::strerror(errno);
    std::fputs("new", file);
    EXPECT_EQ(std::fclose(file), 0);
    EXPECT_EQ(read("free.png"), "new");

    touch("file.png");
    fs::create_directory(folder / "folder.png");
    fs::create_symlink(folder / "nowhere", folder / "link.png"); // dangling
    // free.png is in the list because the first part of this test created it: a second opening
    // must be refused as well.
    for (const char* name : {"file.png", "folder.png", "link.png", "free.png"}) {
        SCOPED_TRACE(name);
        // Cleared so that an EEXIST left by an earlier call cannot satisfy the check below.
        errno = 0;
        file = open_new_file(folder / name);
        EXPECT_EQ(file, nullptr);
        if (file != nullptr) std::fclose(file);
        EXPECT_EQ(errno, EEXIST) << std::strerror(errno);
    }
    EXPECT_EQ(read("file.png"), "old");
    EXPECT_EQ(read("free.png"), "new");
    EXPECT_TRUE(fs::is_directory(folder / "folder.png"));
    EXPECT_FALSE(fs::exists(folder / "nowhere")) << "the link was followed";
}

TEST_F(CaptureFolder, ANameTakenSinceTheSearchIsPassedOver)
{
    // The search found number 0 free; two files of the numbers from there
    // appeared before the opening, as from a second game in the same folder.
    touch("screenshot000.png");
    touch("screenshot001.png");
    std::string error;
    // The start number 0 is handed in directly, in place of a search's result. Names 000 and 001
    // are refused at opening, and the write lands on 002.
    const auto name = write_capture_file_from(folder, "screenshot", ".png", 0, "new", 3, error);
    ASSERT_TRUE(name) << error;
    EXPECT_EQ(*name, "screenshot002.png");
    EXPECT_EQ(read("screenshot000.png"), "old");
    EXPECT_EQ(read("screenshot001.png"), "old");
    EXPECT_EQ(read("screenshot002.png"), "new");
}

// A write of `size` bytes into `folder` by a child process whose files may
// grow to `limit` bytes only. SIGXFSZ is ignored, so the write fails with
// EFBIG as on a full disk, instead of ending the process.
struct LimitedWrite {
    bool ended = false; // the child ended normally
    bool written = false;
    // What the child reported: the error's text when the write failed, but the new file's name
    // when it succeeded.
    std::string error;
};

// The limit and the ignored signal belong to the whole process, so they are set in a forked child
// and vanish with it. The child sends its text through a pipe and its outcome as exit status: 0
// for a failed write, 1 for a written file, 2 when it could not set the limit or report.
LimitedWrite write_with_size_limit(const fs::path& folder, std::size_t size, rlim_t limit)
{
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        rlimit limits = {};
        // Reads the current limits first, so that only the soft one changes and the hard one is
        // passed back as it was.
        getrlimit(RLIMIT_FSIZE, &limits);
        limits.rlim_cur = limit;
        std::signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limits) != 0) _exit(2);
        const std::vector<char> bytes(size, 'x');
        std::string error;
        const auto name = write_new_capture_file(folder, "screenshot", ".png", bytes.data(), size, error);
        const std::string report = name ? *name : error;
        // The size limit applies to files, not to pipes, so the report still gets through.
        if (write(channel[1], report.data(), report.size()) < 0) _exit(2);
        // _exit skips the exit handlers and stream buffers copied from the parent, which would
        // otherwise run or be flushed twice.
        _exit(name ? 1 : 0);
    }
    // The loop below ends only when no write end is open. With this copy left open, read() would
    // wait forever after the child's exit.
    close(channel[1]);
    LimitedWrite result;
    char buffer[256];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) result.error.append(buffer, n);
    close(channel[0]);
    int status = 0;
    // A failed fork or wait returns with ended still false, which the caller treats as a broken
    // set-up and not as a failed write.
    if (child < 0 || waitpid(child, &status, 0) != child) return result;
    result.ended = WIFEXITED(status) && WEXITSTATUS(status) != 2;
    result.written = WIFEXITED(status) && WEXITSTATUS(status) == 1;
    return result;
}

TEST_F(CaptureFolder, AFailedWriteLeavesNoFileAndItsNumberIsTakenLater)
{
    struct Case {
        const char* what;
        std::size_t size; // bytes
    };
    constexpr rlim_t LIMIT = 1000; // bytes
    const Case cases[] = {
        {"the write fails", 64 * 1024},
        // Smaller than the stream's buffer: only the flush at the close fails.
        {"the close fails", 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        touch("screenshot000.png");
        const LimitedWrite failed = write_with_size_limit(folder, c.size, LIMIT);
        ASSERT_TRUE(failed.ended) << "the child could not set the limit or report";
        EXPECT_FALSE(failed.written) << "written as " << failed.error;
        EXPECT_EQ(failed.error, std::strerror(EFBIG));
        // symlink_status looks at the name itself, so even a dangling link left there would count.
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "screenshot001.png"))) << "a partly written file is left";
        EXPECT_EQ(read("screenshot000.png"), "old");

        // The same size is written again in the parent, which has no such limit. Getting 001 shows
        // that the failed attempt did not use up its number.
        const std::vector<char> bytes(c.size, 'y');
        std::string error;
        const auto name = write_new_capture_file(folder, "screenshot", ".png", bytes.data(), bytes.size(), error);
        ASSERT_TRUE(name) << error;
        EXPECT_EQ(*name, "screenshot001.png");
        EXPECT_EQ(fs::file_size(folder / *name), c.size);
    }
}

TEST_F(CaptureFolder, AFolderThatIsNotThereGivesAnError)
{
    std::string error;
    EXPECT_FALSE(write_new_capture_file(folder / "missing", "screenshot", ".png", "x", 1, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace game
