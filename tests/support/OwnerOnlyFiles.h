#pragma once

// What the device-directory tests check of every entry below a folder: that it is the owner's
// alone (no group or other permission bits), and, for a file, what its bytes hold.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <sys/stat.h>

namespace fieldlark::test {

// Expects every folder and file below `directory` to be owner-only and hands each file's path and
// bytes to `inspect`; answers how many files there were.
inline size_t expectOwnerOnlyFiles(const std::filesystem::path& directory,
    const std::function<void(const std::filesystem::path& file, const std::string& bytes)>& inspect)
{
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
        SCOPED_TRACE(entry.path().string());
        struct stat status { };
        // A store's journal comes and goes while its application writes: one gone since the
        // listing has nothing left to check.
        if (::stat(entry.path().c_str(), &status) != 0) {
            EXPECT_EQ(errno, ENOENT) << std::strerror(errno);
            continue;
        }
        EXPECT_EQ(status.st_mode & 077, 0u) << "owner-only";
        if (!entry.is_regular_file())
            continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        inspect(entry.path(), bytes.str());
    }
    return files;
}

} // namespace fieldlark::test
