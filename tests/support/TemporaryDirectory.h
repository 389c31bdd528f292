#pragma once

// A fresh folder for one test, removed with everything in it when the test ends.

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

class TemporaryDirectory {
public:
    TemporaryDirectory()
    {
        static std::atomic<int> counter = 0;
        path_ = std::filesystem::temp_directory_path()
            / ("fieldlark-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TemporaryDirectory()
    {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
