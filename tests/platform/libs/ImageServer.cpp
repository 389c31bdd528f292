/*
 * Serves fixed test pictures over HTTP on a loopback port and counts the requests of each path,
 * with one mutex guarding the counts, the gate and the listen flag. The constructor encodes the
 * pictures, registers one handler per path, binds, and runs the accept loop on its own thread.
 * Every handler calls record, and the slow one then waits on the condition variable until
 * openGate. stop opens the gate, waits until the loop has started or returned, then stops the
 * server and joins; the destructor calls it again, and that second call returns early because the
 * thread is no longer joinable.
 */
#include "ImageServer.h"

#include "platform/device/JPEGImageCodec.h"
#include "platform/device/PNGImageCodec.h"

#include <httplib.h>

#include <cstdio>
#include <cstdlib>

namespace fieldlark::test {

namespace {

// Aborts the process rather than returning an empty string, so a picture that cannot be encoded
// never reaches a test as served bytes.
std::string mustEncode(platform::Result<std::string> encoded)
{
    if (!encoded.hasValue()) {
        std::fprintf(stderr, "image server: cannot encode a test picture\n");
        std::abort();
    }
    return encoded.value();
}

} // namespace

const platform::Bitmap& ImageServer::picture()
{
    // A function-local static is built once, on the first call, and the language makes that first
    // call thread-safe; the corner pixel gets a colour unlike the rest of the picture.
    static const platform::Bitmap bitmap = [] {
        platform::Bitmap made(4, 3, { 200, 30, 40, 255 });
        made.setPixel(0, 0, { 0, 0, 255, 255 });
        return made;
    }();
    return bitmap;
}

const platform::Bitmap& ImageServer::otherPicture()
{
    static const platform::Bitmap bitmap(2, 2, { 10, 160, 20, 255 });
    return bitmap;
}

const std::string& ImageServer::pictureBytes()
{
    // Encoded once and shared by /pic.png and /slow.png, so a test can compare downloaded bytes
    // with pictureBytes directly.
    static const std::string bytes = mustEncode(platform::PNGImageCodec::encode(picture()));
    return bytes;
}

ImageServer::ImageServer()
    : server_(std::make_unique<httplib::Server>())
{
    // Each handler holds its own copy of the bytes; type is kept as a raw pointer, which holds up
    // because every caller passes a string literal.
    const auto serve = [this](const std::string& bytes, const char* type) {
        return [this, bytes, type](const httplib::Request& request, httplib::Response& response) {
            record(request.path);
            response.set_content(bytes, type);
        };
    };
    server_->Get("/pic.png", serve(pictureBytes(), "image/png"));
    server_->Get("/other.png", serve(mustEncode(platform::PNGImageCodec::encode(otherPicture())), "image/png"));
    server_->Get("/photo.jpg",
        serve(mustEncode(platform::JPEGImageCodec::encode(platform::Bitmap(5, 5, { 90, 90, 90, 255 }), 0.9)),
            "image/jpeg"));
    server_->Get("/garbage.png", serve("this is not a picture", "image/png"));
    server_->Get("/missing.png", [this](const httplib::Request& request, httplib::Response& response) {
        record(request.path);
        response.status = 404;
        response.set_content("not here", "text/plain");
    });
    // The request is recorded before blocking, so a test can see that it arrived while the
    // response is still held back.
    server_->Get("/slow.png", [this](const httplib::Request& request, httplib::Response& response) {
        record(request.path);
        waitForGate();
        response.set_content(pictureBytes(), "image/png");
    });

    // One request per connection: an idle kept-alive connection would hold `stop` for the
    // server's whole keep-alive time-out.
    server_->set_keep_alive_max_count(1);
    // bind_to_any_port answers the port it chose, or a value of zero or less when binding failed.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        std::fprintf(stderr, "image server: cannot bind\n");
        std::abort();
    }
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        // Set under the mutex after listen returns, so stop's wait loop also ends when the loop
        // has already finished.
        std::lock_guard lock(mutex_);
        listenReturned_ = true;
    });
}

ImageServer::~ImageServer() { stop(); }

std::string ImageServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::size_t ImageServer::requestsFor(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    const auto found = requests_.find(path);
    return found == requests_.end() ? 0 : found->second;
}

std::size_t ImageServer::totalRequests() const
{
    std::lock_guard lock(mutex_);
    std::size_t total = 0;
    for (const auto& [path, count] : requests_)
        total += count;
    return total;
}

void ImageServer::openGate()
{
    std::lock_guard lock(mutex_);
    gateOpen_ = true;
    gateOpened_.notify_all();
}

void ImageServer::stop()
{
    // Opened first so that a handler parked in waitForGate returns and the server can shut down.
    openGate();
    if (!thread_.joinable())
        return;
    // httplib's stop does nothing before the accept loop has started, and the loop would then never
    // end; the start is a matter of the thread being scheduled.
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (listenReturned_)
                break;
        }
        if (server_->is_running())
            break;
        std::this_thread::yield();
    }
    server_->stop();
    thread_.join();
}

void ImageServer::record(const std::string& path)
{
    std::lock_guard lock(mutex_);
    ++requests_[path];
}

void ImageServer::waitForGate()
{
    std::unique_lock lock(mutex_);
    // The predicate also covers a gate opened before the wait begins, and spurious wake-ups.
    gateOpened_.wait(lock, [this] { return gateOpen_; });
}

} // namespace fieldlark::test
