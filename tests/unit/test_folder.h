// A fixture for tests that write files: each test gets a folder of its own.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace game {

// The folder is made empty before the test and removed after it. Its name,
// under the temporary folder, holds the run's random seed and the test's
// suite and name, since ctest runs the tests side by side, each in a process
// of its own.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
        folder = std::filesystem::temp_directory_path() /
                 ("vask-" + std::to_string(run.random_seed()) + "-" + run.current_test_info()->test_suite_name() + "-" +
                  run.current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
};

} // namespace game
