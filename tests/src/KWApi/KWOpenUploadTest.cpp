// The web share's image upload against the KW open platform of an in-process fieldlark-backend,
// on the main run loop: what the back-end received (its request log, the stored image) and what
// the delegate heard are the evidence.

#include <gtest/gtest.h>

#include "backend/core/RequestLog.h"
#include "backend/kwopen/KWOpenPlatform.h"
#include "harness/HangGuard.h"
#include "platform/device/Bitmap.h"
#include "platform/device/PNGImageCodec.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSBundle.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NetworkHostMap.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageRepresentation.h"
#include "src/KWApi/KWOpenUpload.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "tests/backend/BackendFixture.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using fieldlark::test::runUntil;

// Set on the upload in SetUp; the sent "appid" form field must carry it.
constexpr char kAppId[] = "1104862731";
// The back-end's path for uploads. uploads() filters the request log by it, and injected replies
// and held requests are keyed on it.
constexpr char kUploadPath[] = "/cgi-bin/qconn_share/upload_share_image";

// Appends each result in order; post() waits until the count grows.
class RecordingUploadDelegate : public KWOpenUploadDelegate {
public:
    std::vector<nlohmann::json> results;
    void onKWOpenUploadResult(const nlohmann::json& result) override { results.push_back(result); }
};

// The GIF89a signature followed by 300 fixed bytes (i * 7 cut to a char), 306 bytes in all.
// Because the bytes are the same on every call, the stored copy can be compared with a fresh call.
std::string gifBytes()
{
    std::string gif = "GIF89a";
    for (int i = 0; i < 300; ++i)
        gif.push_back(static_cast<char>(i * 7));
    return gif;
}

// A 40 by 30 bitmap of one colour, PNG-encoded. If encoding fails the EXPECT records it and an
// empty string comes back, so the test fails instead of reading a missing value.
std::string pngBytes()
{
    platform::Bitmap bitmap(40, 30, { 30, 120, 200, 255 });
    const auto png = platform::PNGImageCodec::encode(bitmap);
    EXPECT_TRUE(png.hasValue());
    return png.hasValue() ? png.value() : std::string();
}

class KWOpenUploadTest : public backend::testing::BackendFixture {
protected:
    // Both SDK hosts are mapped to the in-process back-end's KW open port, so the upload's
    // connection reaches the test server. The scope stays held in scope_ until TearDown.
    void SetUp() override
    {
        BackendFixture::SetUp();
        if (HasFatalFailure())
            return;
        platform::RunLoop::main().resetForTesting();
        platform::NetworkHostMap::shared().mapHost(TCOSDKEndpoints::kFusionHost, 80, ports_.kwOpen);
        platform::NetworkHostMap::shared().mapHost(TCOSDKEndpoints::kStatsHost, 80, ports_.kwOpen);
        auto bundle = platform::NSBundle::create({ { "CFBundleIdentifier", "com.test.fieldlarkmgr" } });
        auto made = platform::ApplicationContext::create(sandbox_.path(), bundle);
        ASSERT_TRUE(made.hasValue());
        context_ = made.value();
        scope_ = std::make_unique<platform::ApplicationContext::Scope>(context_);
        upload = KWOpenUpload::instance();
        upload->setAppId(std::string(kAppId));
    }

    // Undoes SetUp in reverse: releases the upload, leaves the scope, ends the context and unmaps
    // both hosts so later tests do not reach this port. The back-end stops last.
    void TearDown() override
    {
        upload.reset();
        scope_.reset();
        if (context_)
            context_->end();
        platform::NetworkHostMap::shared().unmapHost(TCOSDKEndpoints::kFusionHost, 80);
        platform::NetworkHostMap::shared().unmapHost(TCOSDKEndpoints::kStatsHost, 80);
        BackendFixture::TearDown();
    }

    // Starts an upload of `bytes` with the page's options and waits for the delegate's answer.
    std::optional<nlohmann::json> post(std::optional<std::string> bytes, nlohmann::json options)
    {
        // Every field is set on each call, so a case does not depend on what an earlier upload
        // left behind.
        upload->setUploadImageData(std::move(bytes));
        upload->setOpenId(std::string("OPENID7"));
        upload->setAccessToken(std::string("TOKEN7"));
        upload->setUploadDelegate(delegate);
        upload->setUploadDict(std::move(options));
        // The count before the call means only a new answer ends the wait. If runUntil gives up,
        // nullopt comes back.
        const auto before = delegate->results.size();
        upload->postUploadImage();
        if (!runUntil([&] { return delegate->results.size() > before; }))
            return std::nullopt;
        return delegate->results.back();
    }

    std::vector<backend::RequestLogEntry> uploads()
    {
        std::vector<backend::RequestLogEntry> found;
        // since(0) reads the whole log, so the count covers every upload in the test, not only the
        // latest.
        for (auto& entry : server_->requestLog().since(0))
            if (entry.path == kUploadPath)
                found.push_back(std::move(entry));
        return found;
    }

    // The image the back-end stored, fetched from the address it answered.
    std::string storedImage(const std::string& address)
    {
        // The answered address must contain "/kwconnectopen/"; if it does not, find gives npos and
        // substr throws std::out_of_range.
        const auto path = address.substr(address.find("/kwconnectopen/"));
        auto reply = client(ports_.kwOpen)->Get(path);
        EXPECT_TRUE(reply);
        return reply ? reply->body : std::string();
    }

    TemporaryDirectory sandbox_;
    std::shared_ptr<platform::ApplicationContext> context_;
    std::unique_ptr<platform::ApplicationContext::Scope> scope_;
    std::shared_ptr<KWOpenUpload> upload;
    std::shared_ptr<RecordingUploadDelegate> delegate = std::make_shared<RecordingUploadDelegate>();
};

TEST_F(KWOpenUploadTest, AGifGoesByteForByteAsOneMultipartPostWithTheFormFields)
{
    // A fresh instance starts its upload id at 1.
    EXPECT_EQ(upload->getUploadID(), 1u);
    const auto result = post(gifBytes(), { { "upload_opts", "1" }, { "context", "ctx-1" }, { "openid", "OPENID7" } });
    ASSERT_TRUE(result);
    ASSERT_TRUE((*result)["data"].is_object()) << result->dump();
    EXPECT_EQ((*result)["data"]["retcode"], 0);
    EXPECT_EQ((*result)["context"], "ctx-1");
    const auto sent = uploads();
    ASSERT_EQ(sent.size(), 1u);
    // Multipart fields decoded by the back-end, keyed by field name.
    const auto& fields = sent[0].decoded;
    EXPECT_EQ(fields["appid"], kAppId);
    EXPECT_EQ(fields["openid"], "OPENID7");
    EXPECT_EQ(fields["accesstoken"], "TOKEN7");
    EXPECT_EQ(fields["upload_opts"], "1");
    EXPECT_EQ(fields["sdkv"], "2.8");
    EXPECT_EQ(fields["sdkp"], "i");
    // The counter's current value, after the page's id took 1; ".jpg" twice on the wire.
    EXPECT_EQ(fields["share_image.filename"], "OPENID7_2_image.jpg.jpg");
    EXPECT_EQ(sent[0].header("Content-Type"), "multipart/form-data; boundary=cC1122iAaB0xlJc");
    // The Host header keeps the SDK host name even though the connection goes to the mapped local
    // port.
    EXPECT_EQ(sent[0].header("Host"), TCOSDKEndpoints::kFusionHost);
    // The stored bytes equal the sent GIF, so a GIF is not re-encoded.
    EXPECT_EQ(storedImage((*result)["data"]["url"].get<std::string>()), gifBytes());
}

// A page quality is used only if it parses as a number in (0, 1]; any other value falls back to
// 0.4. For example "2" gives 0.4 and "1" gives 1.0.
TEST_F(KWOpenUploadTest, APictureGoesAsJpegAtThePagesQualityOrAtPointFour)
{
    static const struct {
        const char* name;
        std::optional<std::string> quality;
        double used;
    } cases[] = {
        { "no quality", std::nullopt, 0.4 },
        { "0.9", "0.9", 0.9 },
        { "1", "1", 1.0 },
        { "above 1", "2", 0.4 },
        { "0 is outside (0, 1]", "0", 0.4 },
        { "not a number", "abc", 0.4 },
        { "empty", "", 0.4 },
    };
    const auto png = pngBytes();
    const auto image = platform::UIImage::imageWithData(png);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json options = nlohmann::json::object();
        if (c.quality)
            options["quality"] = *c.quality;
        const auto result = post(png, options);
        ASSERT_TRUE(result);
        ASSERT_TRUE((*result)["data"].contains("url")) << result->dump();
        // The expected bytes come from the same JPEG encoder, run on the decoded PNG at the
        // expected quality. Byte equality therefore shows which quality the upload used.
        const auto expected = platform::UIImageJPEGRepresentation(image, c.used);
        ASSERT_TRUE(expected);
        EXPECT_EQ(storedImage((*result)["data"]["url"].get<std::string>()), *expected);
    }
}

// Bytes that do not decode are stored unchanged. An absent image and an empty one are both
// answered with -8001 as a string, with the page's context echoed back.
TEST_F(KWOpenUploadTest, BytesThatAreNoPictureGoUnchangedAndNoImageIsRefusedBeforeSending)
{
    const std::string garbage = "not a picture at all";
    const auto result = post(garbage, nlohmann::json::object());
    ASSERT_TRUE(result);
    ASSERT_TRUE((*result)["data"].contains("url")) << result->dump();
    EXPECT_EQ(storedImage((*result)["data"]["url"].get<std::string>()), garbage);

    for (const auto& bytes : { std::optional<std::string>(), std::optional<std::string>(std::string()) }) {
        const auto refused = post(bytes, { { "context", "c" } });
        ASSERT_TRUE(refused);
        EXPECT_EQ(*refused,
            nlohmann::json(
                { { "data", { { "retcode", "-8001" }, { "msg", "upload data empty" }, { "httpcode", "200" } } },
                    { "context", "c" } }));
    }
    // The single logged upload is the one with the non-image bytes.
    EXPECT_EQ(uploads().size(), 1u) << "nothing sent without an image";
}

// The page's timeout counts only from 30 to 300 inclusive; anything else, including no value,
// gives 90. Each case starts a real connection to read the interval and cache policy from its
// request, then cancels it before the next case.
TEST_F(KWOpenUploadTest, TheTimeOutIsThePagesOnlyFrom30To300Seconds)
{
    static const struct {
        const char* name;
        std::optional<std::string> timeout;
        double used;
    } cases[] = {
        { "none", std::nullopt, 90 },
        { "10", "10", 90 },
        { "400", "400", 90 },
        { "30", "30", 30 },
        { "300", "300", 300 },
        { "-1", "-1", 90 },
        { "abc", "abc", 90 },
        { "empty", "", 90 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json options = nlohmann::json::object();
        if (c.timeout)
            options["timeout"] = *c.timeout;
        upload->setUploadDict(options);
        EXPECT_EQ(upload->getTimeoutValue(), c.used);
        upload->setUploadImageData(gifBytes());
        upload->postUploadImage();
        ASSERT_TRUE(upload->uploadConnection());
        const auto& request = upload->uploadConnection()->originalRequest();
        EXPECT_EQ(request->timeoutInterval(), c.used);
        EXPECT_EQ(request->cachePolicy(), platform::NSURLRequestReloadIgnoringLocalCacheData);
        upload->cancelUpload();
    }
}

// getUploadCGIBaseURL returns the fallback when the page's url is refused. Accepted are the fusion
// host, its percent-escaped form and the open-API host over https in any letter case. Refused are
// other hosts, a suffixed look-alike, user info, a file URL, an http-like scheme and a bare word.
TEST_F(KWOpenUploadTest, OnlyTheOpenPlatformsHostsReceiveTheUpload)
{
    const std::string fallback = std::string("http://") + TCOSDKEndpoints::kFusionHost + kUploadPath;
    static const struct {
        const char* name;
        const char* url;
        bool used;
    } cases[] = {
        { "the fusion host", "http://kwfusion.fieldlark.test/cgi-bin/qconn_share/upload_share_image?x=1", true },
        { "escaped", "http%3A%2F%2Fkwfusion.fieldlark.test%2Fcgi-bin%2Fqconn_share%2Fupload_share_image%3Fx%3D2",
            true },
        { "the open-API host over https", "https://KWOPENAPI.fieldlark.test/up", true },
        { "another host", "http://collector.fieldlark.test/steal", false },
        { "a look-alike host", "http://kwfusion.fieldlark.test.evil.test/x", false },
        { "user info", "http://kwfusion.fieldlark.test@evil.test/x", false },
        { "a file", "file:///etc/passwd", false },
        { "http-like scheme", "httpx://kwfusion.fieldlark.test/x", false },
        { "not an address", "http", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        upload->setUploadDict(nlohmann::json { { "url", c.url } });
        const auto used = upload->getUploadCGIBaseURL();
        EXPECT_EQ(used != fallback, c.used) << used;
    }

    // End to end: a foreign address from the page is not used; the open platform gets the upload.
    const auto result = post(gifBytes(), { { "url", "http://collector.fieldlark.test/steal" } });
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["data"]["retcode"], 0) << result->dump();
    ASSERT_EQ(uploads().size(), 1u);
}

// An empty body gives -8002 and a body that is not JSON gives -8003, each with the HTTP status as
// a string. Any JSON body, whatever its status, is passed on as data with no httpcode.
TEST_F(KWOpenUploadTest, RepliesThatAreNotJsonAreFailuresAndAnyJsonIsData)
{
    static const struct {
        const char* name;
        int status;
        const char* body;
        nlohmann::json expected;
    } cases[] = {
        { "empty", 200, "",
            { { "data", { { "retcode", "-8002" }, { "msg", "upload error response" }, { "httpcode", "200" } } } } },
        { "HTML", 200, "<html>busy</html>",
            { { "data", { { "retcode", "-8003" }, { "msg", "upload error json" }, { "httpcode", "200" } } } } },
        { "HTTP 500 with JSON", 500, R"({"retcode":-3,"msg":"full"})",
            { { "data", { { "retcode", -3 }, { "msg", "full" } } } } },
        { "HTML with a 502", 502, "<html>bad gateway</html>",
            { { "data", { { "retcode", "-8003" }, { "msg", "upload error json" }, { "httpcode", "502" } } } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With times 1, only the next upload gets this status and body.
        const auto fault = control("POST", "/control/faults",
            { { "path", kUploadPath }, { "status", c.status }, { "body", c.body }, { "contentType", "text/html" },
                { "times", 1 } });
        ASSERT_TRUE(fault.value("ok", false)) << fault.dump();
        const auto result = post(gifBytes(), nlohmann::json::object());
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, c.expected);
    }
}

TEST_F(KWOpenUploadTest, ATransferFailureGoesToThePageWithItsCode)
{
    // Port 1 makes the connection fail. The page still gets retcode, a non-empty message, httpcode
    // "200" and its context.
    platform::NetworkHostMap::shared().mapHost(TCOSDKEndpoints::kFusionHost, 80, 1);
    const auto result = post(gifBytes(), { { "context", "c" } });
    ASSERT_TRUE(result);
    EXPECT_NE((*result)["data"]["retcode"], "0") << result->dump();
    EXPECT_EQ((*result)["data"]["httpcode"], "200");
    EXPECT_EQ((*result)["context"], "c");
    EXPECT_FALSE((*result)["data"]["msg"].get<std::string>().empty());
}

TEST_F(KWOpenUploadTest, ACancelledUploadOrAGoneDelegateHearsNothing)
{
    // Held requests stay open at the back-end until releaseHeld, so the cancel happens while the
    // request is in flight.
    const auto held = holdRequests({ { "path", kUploadPath } });
    upload->setUploadImageData(gifBytes());
    upload->setUploadDelegate(delegate);
    upload->postUploadImage();
    ASSERT_TRUE(runUntil([&] { return heldRequests(held) == 1; }));
    // Cancelling clears the delegate, the image data and the connection.
    upload->cancelUpload();
    EXPECT_FALSE(upload->uploadDelegate());
    EXPECT_FALSE(upload->uploadImageData());
    EXPECT_FALSE(upload->uploadConnection());

    auto gone = std::make_shared<RecordingUploadDelegate>();
    upload->setUploadImageData(gifBytes());
    upload->setUploadDelegate(gone);
    upload->postUploadImage();
    ASSERT_TRUE(runUntil([&] { return heldRequests(held) == 2; }));
    const std::weak_ptr<RecordingUploadDelegate> watch = gone;
    gone.reset();
    // Both held requests are released: the cancelled one and the one whose delegate is gone.
    EXPECT_EQ(releaseHeld(held), 2);
    ASSERT_TRUE(runUntil([&] { return uploads().size() == 2 && !upload->uploadConnection(); }));
    // Runs until nothing is left pending, so any late callback would already have reached the
    // fixture delegate.
    fieldlark::test::runUntilQuiet();
    EXPECT_TRUE(delegate->results.empty());
    // The upload does not keep a delegate alive.
    EXPECT_TRUE(watch.expired());
}

} // namespace
