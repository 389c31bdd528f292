#pragma once

// A cpp-httplib server on a free loopback port serving pictures for the remote-image tests, and
// counting the requests of each path:
//
//   /pic.png      a 4 × 3 PNG (`picture()`)
//   /other.png    a 2 × 2 PNG of another colour (`otherPicture()`)
//   /photo.jpg    a 5 × 5 JPEG
//   /slow.png     waits until the test opens the gate, then the 4 × 3 PNG
//   /missing.png  404
//   /garbage.png  200 with bytes that are no picture
//
// Handlers run on the server's threads and block only on the gate, which `stop` opens.

#include "platform/device/Bitmap.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
} // namespace httplib

namespace fieldlark::test {

class ImageServer {
public:
    ImageServer();
    ~ImageServer();
    ImageServer(const ImageServer&) = delete;
    ImageServer& operator=(const ImageServer&) = delete;

    std::string url(const std::string& path) const;
    std::size_t requestsFor(const std::string& path) const;
    std::size_t totalRequests() const;
    void openGate();
    void stop();

    static const platform::Bitmap& picture();
    static const platform::Bitmap& otherPicture();
    static const std::string& pictureBytes();

private:
    void record(const std::string& path);
    void waitForGate();

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    bool listenReturned_ = false;

    mutable std::mutex mutex_;
    std::condition_variable gateOpened_;
    bool gateOpen_ = false;
    std::map<std::string, std::size_t> requests_;
};

} // namespace fieldlark::test
