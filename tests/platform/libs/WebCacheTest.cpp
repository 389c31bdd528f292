/*
 * Loads pictures from a local image server into image views and buttons through the web-cache
 * functions, checking placeholders, the memory and disk caches, failed addresses, and views or
 * applications that go mid-download. Each test runs inside an application context made over a
 * temporary sandbox, so the shared cache and manager are that context's own and the caches folder
 * lies inside the sandbox. Completions write into a shared Loaded record that tests poll with
 * runUntil; the server holds /slow.png until openGate, so tests can act while a download is in
 * flight. TearDown cancels, stops the server and drains deliveries before the context goes.
 */
#include "platform/libs/SDImageCache.h"
#include "platform/libs/SDWebImageManager.h"
#include "platform/libs/UIButtonWebCache.h"
#include "platform/libs/UIImageViewWebCache.h"

#include "platform/dispatch/NSOperationQueue.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLError.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"

#include "ImageServer.h"
#include "LibsTestSupport.h"
#include "harness/HangGuard.h"
#include "tests/support/TemporaryDirectory.h"

using namespace platform;
using namespace fieldlark::test;

namespace {

// What a load's completion received, and how often it ran.
struct Loaded {
    // Counts every call; the other fields keep only the last call's arguments.
    int calls = 0;
    std::shared_ptr<const UIImage> image;
    std::optional<NSError> error;
    SDImageCacheType cacheType = SDImageCacheTypeNone;
    std::shared_ptr<NSURL> url;
};

SDWebImageCompletionBlock recordInto(const std::shared_ptr<Loaded>& loaded)
{
    // The block holds the record by shared pointer, so a completion delivered after the test's own
    // pointer has gone still writes into a live record.
    return [loaded](std::shared_ptr<const UIImage> image, std::optional<NSError> error, SDImageCacheType cacheType,
               std::shared_ptr<NSURL> url) {
        ++loaded->calls;
        loaded->image = std::move(image);
        loaded->error = std::move(error);
        loaded->cacheType = cacheType;
        loaded->url = std::move(url);
    };
}

bool shows(const std::shared_ptr<const UIImage>& image, const Bitmap& picture)
{
    // Compares pixels rather than pointers; a null image never matches.
    return image && image->bitmap() == picture;
}

class RemoteImageTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The context's sandbox is the temporary directory and its bundle is made from an empty
        // JSON object, so cache files land under the sandbox.
        auto context = ApplicationContext::create(sandbox.path(), NSBundle::create(nlohmann::json::object()));
        ASSERT_TRUE(context.hasValue());
        // While the scope lives this context is current, and sharedImageCache and sharedManager
        // return its instances, as the per-application test checks.
        scope = std::make_unique<ApplicationContext::Scope>(context.value());
        server = std::make_unique<ImageServer>();
    }

    void TearDown() override
    {
        SDWebImageManager::sharedManager()->cancelAll();
        server->stop();
        // Deliveries still on their way belong to this test: the next test's reset of the loop
        // would drop them half-way.
        fieldlark::test::runUntil([] { return NSOperationQueue::mainQueue()->operationCount() == 0; });
        // Pending disk writes of the cache finish before the scope, and with it the context, is
        // released.
        SDImageCache::sharedImageCache()->waitForDiskWrites();
        scope.reset();
        ScreenFixture::TearDown();
    }

    std::shared_ptr<NSURL> URL(const std::string& path) const { return NSURL::URLWithString(server->url(path)); }

    std::shared_ptr<UIImageView> imageView()
    {
        auto view = UIImageView::create({ { 0, 0 }, { 100, 100 } });
        root->addSubview(view);
        return view;
    }

    static void waitFor(const std::shared_ptr<Loaded>& loaded)
    {
        // Spins the run loop until the completion has run at least once, failing with a message if
        // it never does.
        ASSERT_TRUE(fieldlark::test::runUntil([&] { return loaded->calls > 0; })) << "the load never completed";
    }

    TemporaryDirectory sandbox;
    std::unique_ptr<ApplicationContext::Scope> scope;
    std::unique_ptr<ImageServer> server;
    // A 1 by 1 bitmap; tests compare it by pointer to show this very placeholder object is what
    // the view holds.
    const std::shared_ptr<const UIImage> placeholder = UIImage::imageWithBitmap(Bitmap(1, 1, { 1, 2, 3, 255 }));
};

TEST_F(RemoteImageTest, ThePlaceholderShowsUntilThePictureComesThenTheCachesServeIt)
{
    const auto url = URL("/pic.png");
    auto first = imageView();
    auto loaded = std::make_shared<Loaded>();
    UIImageViewWebCache::sd_setImageWithURL(first, url, placeholder, 0, recordInto(loaded));
    // The placeholder is in place and the completion has not run yet: the download goes on
    // asynchronously.
    EXPECT_EQ(first->image(), placeholder);
    EXPECT_EQ(loaded->calls, 0);
    waitFor(loaded);
    EXPECT_EQ(loaded->calls, 1);
    EXPECT_FALSE(loaded->error);
    // Cache type None marks a picture fetched from the server, not from either cache.
    EXPECT_EQ(loaded->cacheType, SDImageCacheTypeNone);
    EXPECT_EQ(loaded->url, url);
    EXPECT_TRUE(shows(first->image(), ImageServer::picture()));
    // The server's picture is 4 by 3 points.
    EXPECT_EQ(first->image()->size(), (CGSize { 4, 3 }));
    EXPECT_EQ(UIImageViewWebCache::sd_imageURL(first), url);
    EXPECT_EQ(server->requestsFor("/pic.png"), 1u);

    // From memory: before the call returns, without a request.
    auto second = imageView();
    auto fromMemory = std::make_shared<Loaded>();
    // A new NSURL built from the same text hits the memory entry, so the cache is keyed by the
    // address text, not by the URL object.
    UIImageViewWebCache::sd_setImageWithURL(second, NSURL::URLWithString(url->absoluteString()), placeholder, 0,
        recordInto(fromMemory));
    EXPECT_EQ(fromMemory->calls, 1);
    EXPECT_EQ(fromMemory->cacheType, SDImageCacheTypeMemory);
    EXPECT_TRUE(shows(second->image(), ImageServer::picture()));

    // From the file in the application's caches folder, named by the MD5 digest of the address.
    auto cache = SDImageCache::sharedImageCache();
    // Disk writes happen asynchronously, so the test waits before reading the file.
    cache->waitForDiskWrites();
    // Checks the file name is the lowercase hex MD5 of the key, using the digest's well-known
    // value for "abc".
    EXPECT_EQ(SDImageCache::cachedFileNameForKey("abc"), "900150983cd24fb0d6963f7d28e17f72");
    const auto file = cache->defaultCachePathForKey(url->absoluteString());
    // The file sits one folder below the sandbox's Library/Caches.
    EXPECT_EQ(file.parent_path().parent_path(), sandbox.path() / "Library" / "Caches");
    EXPECT_EQ(NSFileManager::defaultManager().contentsAtPath(file), ImageServer::pictureBytes());
    // Clearing memory sends the next load to the disk: the placeholder shows first, the completion
    // comes later, and the server still saw one request in all.
    cache->clearMemory();
    auto third = imageView();
    auto fromDisk = std::make_shared<Loaded>();
    UIImageViewWebCache::sd_setImageWithURL(third, url, placeholder, 0, recordInto(fromDisk));
    EXPECT_EQ(third->image(), placeholder);
    waitFor(fromDisk);
    EXPECT_EQ(fromDisk->cacheType, SDImageCacheTypeDisk);
    EXPECT_TRUE(shows(third->image(), ImageServer::picture()));
    EXPECT_EQ(server->requestsFor("/pic.png"), 1u);
}

TEST_F(RemoteImageTest, EachApplicationHasItsOwnCache)
{
    auto mine = SDImageCache::sharedImageCache();
    EXPECT_EQ(SDImageCache::sharedImageCache(), mine);
    TemporaryDirectory otherSandbox;
    auto other = ApplicationContext::create(otherSandbox.path(), NSBundle::create(nlohmann::json::object()));
    ASSERT_TRUE(other.hasValue());
    ApplicationContext::Scope otherScope(other.value());
    auto theirs = SDImageCache::sharedImageCache();
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(theirs->diskCachePath().parent_path(), otherSandbox.path() / "Library" / "Caches");
    EXPECT_NE(SDWebImageManager::sharedManager()->imageCache(), mine);
}

TEST_F(RemoteImageTest, FailedAddressesKeepThePlaceholderAndAreAskedAgainOnlyWhenRetrying)
{
    const struct {
        const char* name;
        std::string path;
        // Only the 404 case carries an HTTP status, which arrives as the error code in the URL
        // error domain; the undecodable bytes fail without one.
        std::optional<long> httpStatus; // of the error, when it is one
    } cases[] = {
        { "missing picture", "/missing.png", 404 },
        { "bytes that are no picture", "/garbage.png", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = imageView();
        auto loaded = std::make_shared<Loaded>();
        UIImageViewWebCache::sd_setImageWithURL(view, URL(c.path), placeholder, 0, recordInto(loaded));
        waitFor(loaded);
        ASSERT_TRUE(loaded->error);
        if (c.httpStatus) {
            EXPECT_EQ(loaded->error->domain(), NSURLErrorDomain);
            EXPECT_EQ(loaded->error->code(), *c.httpStatus);
        }
        EXPECT_EQ(view->image(), placeholder);
        EXPECT_EQ(server->requestsFor(c.path), 1u);

        // The failed address is remembered: asking again answers with an error before the call
        // returns and sends no request.
        auto again = std::make_shared<Loaded>();
        UIImageViewWebCache::sd_setImageWithURL(view, URL(c.path), placeholder, 0, recordInto(again));
        EXPECT_EQ(again->calls, 1) << "answered at once";
        EXPECT_TRUE(again->error);
        EXPECT_EQ(server->requestsFor(c.path), 1u);

        // SDWebImageRetryFailed lets the address be fetched again, so a second request goes out;
        // it fails again and the placeholder stays.
        auto retried = std::make_shared<Loaded>();
        UIImageViewWebCache::sd_setImageWithURL(view, URL(c.path), placeholder,
            SDWebImageRetryFailed | SDWebImageLowPriority, recordInto(retried));
        waitFor(retried);
        EXPECT_TRUE(retried->error);
        EXPECT_EQ(server->requestsFor(c.path), 2u);
        EXPECT_EQ(view->image(), placeholder);
    }

    auto view = imageView();
    auto none = std::make_shared<Loaded>();
    // A null URL completes before the call returns, with an error, and keeps the placeholder.
    UIImageViewWebCache::sd_setImageWithURL(view, nullptr, placeholder, 0, recordInto(none));
    EXPECT_EQ(none->calls, 1);
    EXPECT_TRUE(none->error);
    EXPECT_EQ(view->image(), placeholder);

    auto photo = std::make_shared<Loaded>();
    // A progressive download with no placeholder leaves the view empty until the 5 by 5 JPEG
    // arrives.
    UIImageViewWebCache::sd_setImageWithURL(view, URL("/photo.jpg"), nullptr, SDWebImageProgressiveDownload,
        recordInto(photo));
    EXPECT_EQ(view->image(), nullptr);
    waitFor(photo);
    EXPECT_FALSE(photo->error);
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->size(), (CGSize { 5, 5 }));
}

TEST_F(RemoteImageTest, AViewAskedForAnotherAddressNeverShowsTheFirstOne)
{
    auto view = imageView();
    auto slow = std::make_shared<Loaded>();
    UIImageViewWebCache::sd_setImageWithURL(view, URL("/slow.png"), placeholder, 0, recordInto(slow));
    // Waits until the slow request has reached the server, so the view is switched while that
    // request is held open.
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return server->requestsFor("/slow.png") == 1; }));

    auto other = std::make_shared<Loaded>();
    // Asking the same view for another address supersedes its slow load.
    UIImageViewWebCache::sd_setImageWithURL(view, URL("/other.png"), placeholder, 0, recordInto(other));
    waitFor(other);
    EXPECT_TRUE(shows(view->image(), ImageServer::otherPicture()));

    // The first picture comes late: a fresh view asking for it gets it, the reused one does not.
    server->openGate();
    auto late = imageView();
    auto lateLoaded = std::make_shared<Loaded>();
    // The fresh view's load of /slow.png completes once the gate is open.
    UIImageViewWebCache::sd_setImageWithURL(late, URL("/slow.png"), placeholder, 0, recordInto(lateLoaded));
    waitFor(lateLoaded);
    EXPECT_TRUE(shows(late->image(), ImageServer::picture()));
    EXPECT_TRUE(shows(view->image(), ImageServer::otherPicture()));
    // The superseded completion never ran, and the view's recorded URL is the second address.
    EXPECT_EQ(slow->calls, 0);
    EXPECT_EQ(UIImageViewWebCache::sd_imageURL(view), other->url);
}

TEST_F(RemoteImageTest, AViewThatGoesBeforeItsPictureIsNotTouched)
{
    auto doomed = imageView();
    auto doomedLoaded = std::make_shared<Loaded>();
    UIImageViewWebCache::sd_setImageWithURL(doomed, URL("/slow.png"), placeholder, 0, recordInto(doomedLoaded));
    auto survivor = imageView();
    auto survivorLoaded = std::make_shared<Loaded>();
    UIImageViewWebCache::sd_setImageWithURL(survivor, URL("/slow.png"), placeholder, 0, recordInto(survivorLoaded));
    // Both views asked for /slow.png; the request count reaching 1 means it is now held at the
    // server.
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return server->requestsFor("/slow.png") == 1; }));

    // The weak pointer proves the view is destroyed, not merely taken out of the hierarchy.
    std::weak_ptr<UIImageView> gone = doomed;
    doomed->removeFromSuperview();
    doomed.reset();
    ASSERT_TRUE(gone.expired());

    server->openGate();
    waitFor(survivorLoaded);
    EXPECT_TRUE(shows(survivor->image(), ImageServer::picture()));
    // The gone view's completion never ran, while the survivor got the picture from the one shared
    // request.
    EXPECT_EQ(doomedLoaded->calls, 0);
    EXPECT_EQ(server->requestsFor("/slow.png"), 1u) << "both views waited on one request";
}

TEST_F(RemoteImageTest, AnApplicationThatEndsMidDownloadLeavesNothingForTheNext)
{
    // Another application asks for the picture and ends while it is on its way: its download goes
    // with it.
    TemporaryDirectory otherSandbox;
    auto other = ApplicationContext::create(otherSandbox.path(), NSBundle::create(nlohmann::json::object()));
    ASSERT_TRUE(other.hasValue());
    auto abandoned = std::make_shared<Loaded>();
    {
        // Within this block the other context is current, so the view, its download and the cache
        // it uses belong to that context.
        ApplicationContext::Scope otherScope(other.value());
        auto view = imageView();
        UIImageViewWebCache::sd_setImageWithURL(view, URL("/slow.png"), placeholder, 0, recordInto(abandoned));
        ASSERT_TRUE(fieldlark::test::runUntil([&] { return server->requestsFor("/slow.png") == 1; }));
        // The other context ends while its request is still held at the server.
        other.value()->end();
    }

    // This application's ask for the same picture is a download of its own, and completes.
    auto view = imageView();
    auto loaded = std::make_shared<Loaded>();
    UIImageViewWebCache::sd_setImageWithURL(view, URL("/slow.png"), placeholder, 0, recordInto(loaded));
    // A second request at the server proves this context started its own download rather than
    // joining the ended one.
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return server->requestsFor("/slow.png") == 2; }));
    server->openGate();
    waitFor(loaded);
    EXPECT_TRUE(shows(view->image(), ImageServer::picture()));
    EXPECT_EQ(abandoned->calls, 0);
}

TEST_F(RemoteImageTest, ButtonsTakeThePictureForTheirState)
{
    enum class Kind { Image, Background };
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {
        { "image", Kind::Image },
        { "background image", Kind::Background },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Memory is cleared each case so the second case cannot be served from memory and the
        // placeholder can be seen first.
        SDImageCache::sharedImageCache()->clearMemory();
        auto button = UIButton::create({ { 0, 0 }, { 75, 75 } });
        root->addSubview(button);
        // Reads the normal image or the background image for a state, depending on the case.
        auto shown = [&](UIControlState state) {
            return c.kind == Kind::Image ? button->imageForState(state) : button->backgroundImageForState(state);
        };
        auto loaded = std::make_shared<Loaded>();
        if (c.kind == Kind::Image)
            UIButtonWebCache::sd_setImageWithURL(button, URL("/other.png"), UIControlStateNormal, placeholder, 0,
                recordInto(loaded));
        else
            UIButtonWebCache::sd_setBackgroundImageWithURL(button, URL("/other.png"), UIControlStateNormal, placeholder,
                0, recordInto(loaded));
        EXPECT_EQ(shown(UIControlStateNormal), placeholder);
        waitFor(loaded);
        EXPECT_TRUE(shows(shown(UIControlStateNormal), ImageServer::otherPicture()));
        // The selected state has no picture of its own, so it reports the normal state's picture.
        EXPECT_EQ(shown(UIControlStateSelected), shown(UIControlStateNormal)) << "other states fall back to normal";
    }
}

} // namespace
