// A URL share whose preview is only an address: the picture host on loopback answers a picture,
// a web page, zeros, a redirect loop or nothing, and the share reaches KW exactly once with the
// picture when there was one. Two shares inside one fetch both reach KW, in order.

#include <gtest/gtest.h>

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/device/PNGImageCodec.h"
#include "src/KWApi/KWApiInterface.h"
#include "src/KWApi/KWApiNewsObject.h"
#include "src/KWApi/KWApiTask.h"
#include "src/KWApi/SendMessageToKWReq.h"
#include "tests/src/KWApi/KWSharePhone.h"

using namespace fieldlark::test;

namespace KWSharePreviewTesting {

// The picture host: every path answers as its name says; "/silent" answers only when released.
class PictureHost {
public:
    // Encodes an 8 × 8 opaque bitmap as PNG once, registers every route, then binds and starts the
    // listener. Routes must be in place before `listen_after_bind` runs, since requests can arrive
    // as soon as the test knows the port.
    PictureHost()
    {
        auto png = platform::PNGImageCodec::encode(platform::Bitmap(8, 8, { 200, 0, 0, 255 }));
        // If encoding fails, `png_` stays empty: "/picture.png" then answers an empty body, and
        // `png()` hands the tests that same empty string to compare against.
        png_ = png.hasValue() ? png.value() : std::string();
        server_.Get("/picture.png",
            [this](const httplib::Request&, httplib::Response& res) { res.set_content(png_, "image/png"); });
        server_.Get("/page.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body>not a picture</body></html>", "text/html");
        });
        server_.Get("/zeros.png", [](const httplib::Request&, httplib::Response& res) {
            // `5u << 20` is 5 × 1,048,576 = 5,242,880 zero bytes, sent under a PNG content type.
            res.set_content(std::string(5u << 20, '\0'), "image/png");
        });
        server_.Get("/loop.png",
            [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop.png"); });
        // The handler holds its server worker on `released_` until `release_` is set. Only the
        // destructor sets it, so within a test this path never answers, and the share can only go
        // on by timing out.
        server_.Get("/silent.png", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            released_.wait(lock, [this] { return release_; });
            res.set_content(png_, "image/png");
        });
        // Picks a free loopback port; `address()` reads it, and it stays 0 if binding fails.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // `listen_after_bind` blocks on `thread_` until `stop()` is called in the destructor.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // The listener is up within a moment of starting; nothing is asked of it before.
        while (!server_.is_running())
            std::this_thread::yield();
    }
    // The order matters: releasing first lets a worker held in "/silent.png" return, so that
    // `stop()` and `join()` are not left waiting on it.
    ~PictureHost()
    {
        {
            // `release_` is written under the same mutex the waiting predicate reads it under. The
            // notification comes after unlocking.
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }

    std::string address(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    const std::string& png() const { return png_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::string png_;
    std::mutex mutex_;
    std::condition_variable released_;
    // Guarded by `mutex_`; it changes only once, from false to true.
    bool release_ = false;
};

// The news object carries its preview as an address, not bytes, so the share side has to fetch the
// picture itself before KW gets the share.
std::shared_ptr<KWBaseReq> shareWithPreviewAt(const std::string& address, const std::string& title = "热卖商品")
{
    return SendMessageToKWReq::reqWithContent(
        KWApiNewsObject::objectWithURL(platform::NSURL::URLWithString("http://item.fieldlark.test/1.html"), title,
            std::string("金龙鱼"), platform::NSURL::URLWithString(address)));
}

// Returns nullopt when `largeData` is missing, not an object, or has no "previewimagedata";
// otherwise it copies the stored binary bytes into a string.
std::optional<std::string> previewOf(const KWReceived& kw)
{
    if (!kw.largeData || !kw.largeData->is_object() || !kw.largeData->contains("previewimagedata"))
        return std::nullopt;
    const auto& bytes = (*kw.largeData)["previewimagedata"].get_binary();
    return std::string(bytes.begin(), bytes.end());
}

class KWSharePreviewTest : public KWSharePhoneTest {
protected:
    void SetUp() override
    {
        KWSharePhoneTest::SetUp();
        // Stops when the base set-up failed fatally, so KW is not installed on a phone that never
        // started.
        if (HasFatalFailure())
            return;
        installKW("full");
        registerApplication();
    }
    // As a member, the host is built before `SetUp` and destroyed after `TearDown`, so it outlives
    // every request the fixture makes.
    PictureHost host;
};

} // namespace KWSharePreviewTesting

using namespace KWSharePreviewTesting;

TEST_F(KWSharePreviewTest, TheShareIsRepeatedOnceWithThePictureOrWithoutData)
{
    const struct {
        const char* name;
        std::string path;
        bool picture;
        // Nonzero only for the silent host: the virtual time advanced to reach the time-out while
        // the fetch is still pending.
        double waitVirtualSeconds;
    } cases[] = {
        { "a picture", "/picture.png", true, 0 },
        { "a web page", "/page.png", false, 0 },
        { "5 MiB of zeros", "/zeros.png", false, 0 },
        { "a redirect loop", "/loop.png", false, 0 },
        { "silence for 5 s", "/silent.png", false, 5.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture and one KW, so each count is taken relative to what had
        // already arrived.
        const std::size_t before = received->size();
        EXPECT_EQ(KWApiInterface::sendReq(shareWithPreviewAt(host.address(c.path))), 7);
        if (c.waitVirtualSeconds > 0) {
            // Waits until the fetch holds the task slot, so that the time-out is started by the
            // advance below rather than before it.
            ASSERT_TRUE(runUntil([] { return KWApiTask::isSlotTakenForTesting(); }));
            EXPECT_EQ(received->size(), before);
            platform::RunLoop::main().advance(c.waitVirtualSeconds);
        }
        ASSERT_TRUE(kwReceived(before + 1));
        const auto& kw = received->back();
        // The preview address reaches KW as text in every case, whether or not a picture came
        // back.
        EXPECT_EQ(kw.text("previewimageUrl"), host.address(c.path));
        EXPECT_EQ(previewOf(kw), c.picture ? std::optional<std::string>(host.png()) : std::nullopt);
        // Exactly once: a late answer after the time-out repeats nothing.
        platform::RunLoop::main().advance(10.0);
        // After the extra 10 virtual seconds, runs until the loop has nothing left to do, so that
        // any late second delivery would already have been counted.
        ASSERT_TRUE(runUntilQuiet());
        EXPECT_EQ(received->size(), before + 1);
        // The slot is free again, so the next case starts a new fetch rather than queueing behind
        // this one.
        EXPECT_FALSE(KWApiTask::isSlotTakenForTesting());
        phone->launchApplication(kSharingApp);
    }
}

// The first share holds the slot on the silent host, while the second (a real picture) and the
// third (an unmapped host, sent through `SendReqToOrchard`) wait behind it. One 5-second advance
// then releases all three, and they must arrive in the order they were sent.
TEST_F(KWSharePreviewTest, SharesInsideOneFetchAllReachKWInOrder)
{
    EXPECT_EQ(KWApiInterface::sendReq(shareWithPreviewAt(host.address("/silent.png"), "第一")), 7);
    ASSERT_TRUE(runUntil([] { return KWApiTask::isSlotTakenForTesting(); }));
    EXPECT_EQ(KWApiInterface::sendReq(shareWithPreviewAt(host.address("/picture.png"), "第二")), 7);
    EXPECT_EQ(KWApiInterface::SendReqToOrchard(shareWithPreviewAt("http://unmapped.fieldlark.test/p.png", "第三")), 7);
    // Both later shares are queued before time moves on, so the order checked is queue order, not
    // the order their fetches would finish.
    ASSERT_TRUE(runUntil([] { return KWApiTask::waitingTasksForTesting() == 2; }));
    platform::RunLoop::main().advance(5.0);
    ASSERT_TRUE(kwReceived(3));
    EXPECT_EQ((*received)[0].text("title"), "第一");
    EXPECT_EQ((*received)[1].text("title"), "第二");
    EXPECT_EQ(previewOf((*received)[1]), host.png());
    EXPECT_EQ((*received)[2].text("title"), "第三");
    // Only the share sent through `SendReqToOrchard` is expected to carry a raw `shareType` of
    // "1".
    EXPECT_EQ((*received)[2].raw("shareType"), "1");
    ASSERT_TRUE(runUntilQuiet());
    EXPECT_EQ(received->size(), 3u);
}

TEST_F(KWSharePreviewTest, AnApplicationThatEndsWithATaskPendingHearsNothing)
{
    EXPECT_EQ(KWApiInterface::sendReq(shareWithPreviewAt(host.address("/silent.png"))), 7);
    ASSERT_TRUE(runUntil([] { return KWApiTask::isSlotTakenForTesting(); }));
    // Resets `scope` before terminating the application; the share is still waiting on the silent
    // host at that point.
    scope.reset();
    phone->terminateApplication(kSharingApp);
    // The advance passes the 5-second time-out; nothing may reach KW afterwards.
    platform::RunLoop::main().advance(10.0);
    ASSERT_TRUE(runUntilQuiet());
    EXPECT_TRUE(received->empty());
}
