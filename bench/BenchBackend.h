#pragma once

// fieldlark-backend for one benchmark: in-process on free loopback ports, its data in a folder of
// its own under the temporary directory ("fieldlark-<name>-<pid>"), emptied before the start and
// removed when the benchmark lets it go. The benchmark's application and device folders may live
// in `folder()` beside the back-end's data.
//
//   fieldlark::bench::BenchBackend backend("kwupload-bench");
//   if (!backend.start()) {
//       state.SkipWithError("the back-end did not start");
//       return;
//   }
//   ... backend.server().ports().kwOpen ...

#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "backend/core/BackendServer.h"

namespace fieldlark::bench {

class BenchBackend {
public:
    explicit BenchBackend(const std::string& name)
        : folder_(std::filesystem::temp_directory_path() / ("fieldlark-" + name + "-" + std::to_string(::getpid())))
        , server_(optionsIn(folder_))
    {
    }
    ~BenchBackend()
    {
        server_.stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    BenchBackend(const BenchBackend&) = delete;
    BenchBackend& operator=(const BenchBackend&) = delete;

    // Whether the back-end answers on its ports.
    bool start() { return !server_.start(); }
    backend::BackendServer& server() { return server_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    // Emptied first: a folder left by an earlier run with this process id would be read as data.
    static backend::BackendServer::Options optionsIn(const std::filesystem::path& folder)
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        backend::BackendServer::Options options;
        options.dataDir = folder / "backend";
        return options;
    }

    std::filesystem::path folder_;
    backend::BackendServer server_;
};

} // namespace fieldlark::bench
