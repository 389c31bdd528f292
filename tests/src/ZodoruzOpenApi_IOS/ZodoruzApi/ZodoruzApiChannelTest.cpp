// The message channel between the application and Orchard: the message objects' limits, the
// combined message, the URL decoder, and the whole exchange on a simulated phone with a stand-in
// Orchard that writes its requests and reads the answers with Orchard's own forms code.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "counterparts/orchard/OrchardChannelForms.h"
#include "harness/HangGuard.h"
#include "platform/device/PNGImageCodec.h"
#include "platform/device/UIPasteboard.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSLog.h"
#include "platform/net/NSURL.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/phone/UIApplicationDelegate.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiInterface.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiReq.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiResp.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiUtil.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzMessageObjects.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzMessagePack.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzMessageParse.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzUrlDecoder.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzSessionDelegate.h"
#include "tests/support/TemporaryDirectory.h"

namespace fieldlark::test {
namespace {

namespace orchard = counterparts::orchard;

// The demo's bundle identifier; Orchard's forms derive the pasteboard item type from it.
constexpr char kDemoApp[] = "test.kwdemo";
// The scheme the channel listens on, listed in SetUp under the URL type named
// zodoruzApiIdentifier.
constexpr char kChannelScheme[] = "zodoruzapi1104000001";
constexpr char kOrchardStandIn[] = "test.orchard.standin";
// 1,048,576, that is 1 << 20: the largest name, text, thumbnail, description, preview or address a
// message may carry.
constexpr std::size_t kField = 1048576;
// 10,485,760 bytes, ten times kField: the largest image data.
constexpr std::size_t kImage = 10485760;

std::string pngBytes()
{
    // A 2 by 2 bitmap is enough for a real picture; an encoding failure gives empty bytes, which
    // the callers' assertions catch.
    platform::Bitmap bitmap(2, 2);
    auto encoded = platform::PNGImageCodec::encode(bitmap);
    return encoded.hasValue() ? encoded.value() : std::string();
}

// --- The message objects on their own ---

TEST(ZodoruzMessageObjects, KeepTheirLimitsExactly)
{
    const std::string png = pngBytes();
    ASSERT_FALSE(png.empty());
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ZodoruzBaseMessageObj>()> make;
        bool valid;
    };
    // Repeats `piece` `units` times, so the count is in pieces, not bytes; three-byte characters
    // give three times as many bytes.
    const auto text = [](std::size_t units, const char* piece = "a") {
        std::string out;
        for (std::size_t i = 0; i < units; ++i)
            out += piece;
        return out;
    };
    // Every limit is inclusive: the value at the limit is valid and one more is not. Image type 1
    // needs a non-empty address, type 2 data that decodes as a picture; a video of any type is
    // valid; a combined message needs both halves, each valid itself.
    const Case cases[] = {
        { "name at the limit",
            [&] {
                auto m = ZodoruzBaseMessageObj::initWithVersion(0);
                m->sName = text(kField);
                return m;
            },
            true },
        { "name past the limit",
            [&] {
                auto m = ZodoruzBaseMessageObj::initWithVersion(0);
                m->sName = text(kField + 1);
                return m;
            },
            false },
        { "text at the limit", [&] { return ZodoruzTextMessageObjV1::initWithText(text(kField)); }, true },
        { "text past the limit", [&] { return ZodoruzTextMessageObjV1::initWithText(text(kField + 1)); }, false },
        // Texts count UTF-16 units: a Chinese character is one, though three bytes.
        { "Chinese text at the limit", [&] { return ZodoruzTextMessageObjV1::initWithText(text(kField, "中")); },
            true },
        { "absent text", [&] { return ZodoruzTextMessageObjV1::initWithText(std::nullopt); }, true },
        { "image data at the limit",
            [&] { return ZodoruzImageMessageObjV1::initWithImageData(std::string(kImage, 'x')); }, true },
        { "image data past the limit",
            [&] { return ZodoruzImageMessageObjV1::initWithImageData(std::string(kImage + 1, 'x')); }, false },
        { "image thumb past the limit",
            [&] {
                auto m = ZodoruzImageMessageObjV1::initWithType(0);
                m->dataThumbImage = std::string(kField + 1, 'x');
                return m;
            },
            false },
        { "image description at the limit",
            [&] {
                auto m = ZodoruzImageMessageObjV1::initWithType(0);
                m->sDescription = text(kField);
                return m;
            },
            true },
        { "image url past the limit", [&] { return ZodoruzImageMessageObjV1::initWithImageUrl(text(kField + 1)); },
            false },
        { "type 1 without an address", [&] { return ZodoruzImageMessageObjV1::initWithType(1); }, false },
        { "type 1 with an empty address",
            [&] {
                auto m = ZodoruzImageMessageObjV1::initWithType(1);
                m->sUrl = "";
                return m;
            },
            false },
        { "type 1 with an address",
            [&] {
                auto m = ZodoruzImageMessageObjV1::initWithType(1);
                m->sUrl = "http://x";
                return m;
            },
            true },
        { "type 2 with data that is no picture",
            [&] {
                auto m = ZodoruzImageMessageObjV1::initWithType(2);
                m->dataImage = "not a picture";
                return m;
            },
            false },
        { "type 2 with a picture",
            [&] {
                auto m = ZodoruzImageMessageObjV1::initWithType(2);
                m->dataImage = png;
                return m;
            },
            true },
        { "audio url at the limit", [&] { return ZodoruzAudioMessageObjV1::initWithAudioUrl(text(kField)); }, true },
        { "audio preview past the limit",
            [&] {
                auto m = ZodoruzAudioMessageObjV1::initWithAudioUrl("u");
                m->dataImagePreview = std::string(kField + 1, 'x');
                return m;
            },
            false },
        { "video preview url past the limit",
            [&] {
                auto m = ZodoruzVideoMessageV1::initWithVideoUrl("u", 7);
                m->sImagePreviewUrl = text(kField + 1);
                return m;
            },
            false },
        { "video of any type", [&] { return ZodoruzVideoMessageV1::initWithVideoUrl("u", 99); }, true },
        { "combined of both halves", [&] { return ZodoruzImageAndVideoMessageObjV1::initWithMessage(png, "v"); },
            true },
        { "combined without its video",
            [&] {
                auto m = ZodoruzImageAndVideoMessageObjV1::initWithMessage(png, "v");
                m->setObjVideoMessage(nullptr);
                return m;
            },
            false },
        { "combined with a bad half",
            [&] {
                auto m = ZodoruzImageAndVideoMessageObjV1::initWithMessage(png, "v");
                m->setVideoUrl(text(kField + 1));
                return m;
            },
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.make()->isVaild(), c.valid);
    }
}

TEST(ZodoruzMessageObjects, CombinedMessageKeepsItsHalvesExclusive)
{
    const std::string png = pngBytes();
    ASSERT_FALSE(png.empty());
    // Made from a picture: the image half holds it and the address is dropped.
    auto fromPicture = ZodoruzImageAndVideoMessageObjV1::initWithMessage(png, "http://v");
    EXPECT_EQ(fromPicture->objImageMessage()->dataImage, png);
    EXPECT_FALSE(fromPicture->objVideoMessage()->sUrl);
    // Made from data that is no picture: the address wins.
    auto fromAddress = ZodoruzImageAndVideoMessageObjV1::initWithMessage(std::string("junk"), "http://v");
    EXPECT_FALSE(fromAddress->objImageMessage()->dataImage);
    EXPECT_EQ(fromAddress->objVideoMessage()->sUrl, "http://v");
    EXPECT_EQ(fromAddress->objVideoMessage()->nType(), 0);

    struct Case {
        const char* name;
        std::function<void(ZodoruzImageAndVideoMessageObjV1&)> change;
        bool imageDataKept;
        bool videoAddressKept;
    };
    // Each change starts from both halves filled: a picture, or an image message holding one,
    // clears the video address; a non-empty address, or a video message holding one, clears the
    // image data; data that is no picture, an empty address, or a new half lacking its content
    // leaves the other half alone.
    const Case cases[] = {
        { "picture data clears the address", [&](auto& m) { m.setDataImage(png); }, true, false },
        { "data that is no picture leaves the address", [&](auto& m) { m.setDataImage(std::string("junk")); }, true,
            true },
        { "an address clears the data", [&](auto& m) { m.setVideoUrl(std::string("http://w")); }, false, true },
        { "an empty address leaves the data", [&](auto& m) { m.setVideoUrl(std::string()); }, true, true },
        { "an image message with a picture clears the address",
            [&](auto& m) { m.setObjImageMessage(ZodoruzImageMessageObjV1::initWithImageData(png)); }, true, false },
        { "an image message without a picture leaves the address",
            [&](auto& m) { m.setObjImageMessage(ZodoruzImageMessageObjV1::initWithImageUrl("http://i")); }, false,
            true },
        { "a video message with an address clears the data",
            [&](auto& m) { m.setObjVideoMessage(ZodoruzVideoMessageV1::initWithVideoUrl("http://w", 1)); }, false,
            true },
        { "a video message without an address leaves the data",
            [&](auto& m) { m.setObjVideoMessage(ZodoruzVideoMessageV1::initWithType(1)); }, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Start with both halves filled, which only direct field writes can make.
        auto message = ZodoruzImageAndVideoMessageObjV1::initWithMessage(std::nullopt, "http://v");
        // Writing the field directly skips the setters' clearing.
        message->objImageMessage()->dataImage = std::string("old data");
        c.change(*message);
        ASSERT_TRUE(message->objImageMessage());
        ASSERT_TRUE(message->objVideoMessage());
        EXPECT_EQ(message->objImageMessage()->dataImage.has_value(), c.imageDataKept);
        EXPECT_EQ(message->objVideoMessage()->sUrl.has_value(), c.videoAddressKept);
    }
    // A setter on an empty combined message makes the missing half first.
    ZodoruzImageAndVideoMessageObjV1 empty;
    empty.setVideoUrl(std::string("http://v"));
    ASSERT_TRUE(empty.objVideoMessage());
    // The half made by the setter gets type 0.
    EXPECT_EQ(empty.objVideoMessage()->nType(), 0);
    empty.setDataImage(png);
    ASSERT_TRUE(empty.objImageMessage());
    // Setting a picture afterwards clears the address set just before.
    EXPECT_FALSE(empty.objVideoMessage()->sUrl);
}

TEST(ZodoruzUrlDecoder, SplitsWithoutDecoding)
{
    struct Case {
        const char* name;
        const char* url;
        std::optional<std::string> path;
        nlohmann::json query;
    };
    // The query is split on & and each piece at its first =, without percent-decoding; pieces
    // without = are skipped, a later key replaces an earlier one, and empty names and values stay.
    // The path is the part after the host without its leading slash; a bare root or no path gives
    // none.
    const Case cases[] = {
        { "channel request", "zodoruzapi1://kTecentReqContent/kZodoruzReqContent?kPastboardName=a%20b&kPastboardType=t",
            "kZodoruzReqContent", { { "kPastboardName", "a%20b" }, { "kPastboardType", "t" } } },
        { "pieces without = skipped, later key wins, empty value kept", "s://h/p?x&a=1&a=2&b=&=v", "p",
            { { "a", "2" }, { "b", "" }, { "", "v" } } },
        { "value keeps its later =", "s://h/p?a=b=c", "p", { { "a", "b=c" } } },
        { "root path gives none", "s://h/?a=1", std::nullopt, { { "a", "1" } } },
        { "no path, no query", "s://h", std::nullopt, nlohmann::json::object() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoder = ZodoruzUrlDecoder::decoderWithUrl(platform::NSURL::URLWithString(c.url));
        ASSERT_TRUE(decoder);
        EXPECT_EQ(decoder->path, c.path);
        EXPECT_EQ(decoder->queryItem(), c.query);
    }
    // A null URL gives no decoder.
    EXPECT_FALSE(ZodoruzUrlDecoder::decoderWithUrl(nullptr));
}

TEST(ZodoruzApiUtil, Md5IsLowerCaseHex)
{
    // The digest comes as 32 lowercase hex digits; absent input gives none.
    EXPECT_EQ(ZodoruzApiUtil::md5(std::string()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(ZodoruzApiUtil::md5(std::string("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_FALSE(ZodoruzApiUtil::md5(std::nullopt));
}

TEST(ZodoruzApiResp, RespFromSomethingElseMakesNothingAndLogs)
{
    platform::NSLogCapture capture;
    const auto text = ZodoruzTextMessageObjV1::initWithText(std::string("x"));
    // Only a request or its subclass can make a response; other objects and null make none, and
    // the refusal is logged.
    EXPECT_FALSE(ZodoruzApiResp::respFromReq(text));
    EXPECT_FALSE(ZodoruzApiResp::respFromReq(nullptr));
    EXPECT_TRUE(capture.contains("ZodoruzApiResp init error: req is not ZodoruzApiReq class or subClass"));
    // reqFromSeq and initWithData make no request from these arguments.
    EXPECT_FALSE(ZodoruzApiReq::reqFromSeq(1, 1));
    EXPECT_FALSE(ZodoruzApiReq::initWithData(std::string("x"), 1));
}

// --- The exchange on a phone ---

// Orchard's stand-in: records each URL it is opened with and, for an answer, the response code
// its own forms read from the general pasteboard item the URL names.
struct OrchardSeen {
    std::string url;
    // Stays empty when the URL names no item type or no item of that type is on the pasteboard.
    std::optional<std::int64_t> code;
};

class OrchardStandIn : public platform::UIApplicationDelegate {
public:
    explicit OrchardStandIn(std::shared_ptr<std::vector<OrchardSeen>> seen)
        : seen_(std::move(seen))
    {
    }
    bool applicationOpenURL(const std::shared_ptr<platform::UIApplication>&,
        const std::shared_ptr<platform::NSURL>& url, const std::optional<std::string>&, const nlohmann::json&) override
    {
        OrchardSeen seen { url->absoluteString(), std::nullopt };
        const auto query = url->query().value_or("");
        const auto at = query.find("kPastboardType=");
        if (at != std::string::npos) {
            // 15 is the length of kPastboardType=. With no & after it, find gives npos, the length
            // wraps to a huge value, and substr clamps it to the rest of the query.
            const auto type = query.substr(at + 15, query.find('&', at) - at - 15);
            // The code is read with Orchard's own forms rather than the program's parser, so the
            // two formats must agree.
            if (const auto bytes = platform::UIPasteboard::generalPasteboard()->dataForPasteboardType(type))
                seen.code = orchard::channelResponseCode(*bytes);
        }
        seen_->push_back(std::move(seen));
        return true;
    }
    // Answers true so the open-URL handler counts as present.
    bool respondsToApplicationOpenURL() const override { return true; }

private:
    std::shared_ptr<std::vector<OrchardSeen>> seen_;
};

// A session delegate, as the facade hands the channel: it names `onZodoruzReq:` among its
// operations only when `answers` is set.
class Receiver : public ZodoruzSessionDelegate {
public:
    // With answers false the delegate claims not to handle onZodoruzReq:, and the channel then
    // never offers it the request.
    bool respondsToSelector(std::string_view selector) const override { return answers && selector == "onZodoruzReq:"; }
    bool onZodoruzReq(const std::shared_ptr<ZodoruzApiReq>& request) override
    {
        requests.push_back(request);
        // The returned value is the delegate's verdict: false declines, which the channel answers
        // with -1.
        return accept;
    }
    bool answers = true;
    bool accept = false;
    std::vector<std::shared_ptr<ZodoruzApiReq>> requests;
};

class ZodoruzApiChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RunLoop::main().resetForTesting();
        // Each test gets a fresh simulated phone inside its own temporary folder.
        auto made = platform::SimulatedPhone::create(folder.path() / "device");
        ASSERT_TRUE(made.hasValue());
        phone = made.value();
        platform::PhoneApplication demo;
        demo.bundleIdentifier = kDemoApp;
        demo.displayName = "KW接口";
        demo.urlSchemes = { "zodoruz1104000001", "KW41CDB401", kChannelScheme };
        // The channel scheme is listed under its own URL type, named zodoruzApiIdentifier, which
        // ZodoruzApiUtil::scheme looks up.
        demo.extraInfo = { { "CFBundleURLTypes",
            { { { "CFBundleURLName", kDemoApp }, { "CFBundleURLSchemes", { "zodoruz1104000001", "KW41CDB401" } } },
                { { "CFBundleURLName", "zodoruzApiIdentifier" }, { "CFBundleURLSchemes", { kChannelScheme } } } } } };
        ASSERT_TRUE(phone->installApplication(demo).hasValue());
        ASSERT_TRUE(phone->launchApplication(kDemoApp));
        // The scope makes the demo's context current for the calls the test makes.
        scope = std::make_unique<platform::ApplicationContext::Scope>(phone->applicationContext(kDemoApp));
        // Orchard starts with both its schemes; tests reinstall it with fewer.
        installOrchard({ "morchard", "zodoruzapi.orchard.reqContent" });
    }

    void TearDown() override
    {
        // The scope is dropped before the phone whose context it holds, and the current context is
        // cleared after both.
        scope.reset();
        phone.reset();
        platform::ApplicationContext::setCurrent(nullptr);
        platform::RunLoop::main().resetForTesting();
    }

    void installOrchard(std::vector<std::string> schemes)
    {
        (void)phone->deleteApplication(kOrchardStandIn);
        // An empty list leaves Orchard uninstalled.
        if (schemes.empty())
            return;
        platform::PhoneApplication stand;
        stand.bundleIdentifier = kOrchardStandIn;
        stand.displayName = "果园";
        stand.urlSchemes = std::move(schemes);
        // Every install's delegate shares the fixture's one record list, so records survive
        // reinstalls.
        stand.makeDelegate = [seen = seen] { return std::make_shared<OrchardStandIn>(seen); };
        ASSERT_TRUE(phone->installApplication(stand).hasValue());
    }

    // Orchard's side: the archive on the general pasteboard under the demo's item type, and the
    // URL that names it.
    std::shared_ptr<platform::NSURL> leaveOnPasteboard(const std::string& bytes,
        const std::string& scheme = kChannelScheme, const std::string& path = "kZodoruzReqContent")
    {
        // The item type comes from Orchard's own forms for the demo's bundle identifier.
        const auto type = orchard::channelItemType(kDemoApp);
        platform::UIPasteboard::generalPasteboard()->setData(bytes, type);
        // The host kTecentReqContent and the path are what the channel checks; the query names the
        // pasteboard and the item type.
        return platform::NSURL::URLWithString(scheme + "://kTecentReqContent/" + path
            + "?kPastboardName=fieldlark.pasteboard.general&kPastboardType=" + type);
    }
    bool itemPresent()
    {
        return platform::UIPasteboard::generalPasteboard()
            ->dataForPasteboardType(orchard::channelItemType(kDemoApp))
            .has_value();
    }
    static std::string archiveOf(const std::shared_ptr<orchard::ChannelObject>& object)
    {
        auto bytes = orchard::channelArchive(object);
        // An archiving failure gives empty bytes, which callers assert against.
        return bytes.value_or(std::string());
    }
    static std::shared_ptr<ZodoruzApiReq> decodedRequest(const std::shared_ptr<orchard::ChannelObject>& request)
    {
        // Archived with Orchard's forms and read back with the program's parser; anything that is
        // not a request comes back null.
        return std::dynamic_pointer_cast<ZodoruzApiReq>(
            ZodoruzMessageParse::unarchivedChannelObject(archiveOf(request)));
    }

    TemporaryDirectory folder;
    std::shared_ptr<platform::SimulatedPhone> phone;
    std::unique_ptr<platform::ApplicationContext::Scope> scope;
    std::shared_ptr<std::vector<OrchardSeen>> seen = std::make_shared<std::vector<OrchardSeen>>();
    // Tests replace the receiver to change its answers.
    std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
};

TEST_F(ZodoruzApiChannelTest, DeclinedOrchardRequestIsAnsweredWithMinusOne)
{
    // Platform 1 requests get an answer; platform 0 ones do not, as SendingResultCodes shows.
    const auto url = leaveOnPasteboard(
        archiveOf(orchard::channelRequest(1, "1104000001", { orchard::textMessage("你好，KW接口") })));
    ASSERT_TRUE(ZodoruzApiInterface::canOpenURL(url, receiver));
    // The receiver is offered the request and, with accept false, declines it.
    EXPECT_TRUE(ZodoruzApiInterface::handleOpenURL(url, receiver));
    ASSERT_EQ(receiver->requests.size(), 1u);
    const auto& request = receiver->requests[0];
    EXPECT_EQ(request->nPlatform(), 1);
    EXPECT_EQ(request->sAppID, "1104000001");
    ASSERT_EQ(request->arrMessage.size(), 1u);
    const auto text = std::dynamic_pointer_cast<ZodoruzTextMessageObjV1>(request->arrMessage[0]);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->sText, "你好，KW接口");

    // The answer goes out on a later run-loop turn, to Orchard's response scheme and path, naming
    // the demo's item type again, with -1 for the decline.
    ASSERT_TRUE(runUntil([&] { return !seen->empty(); }));
    EXPECT_EQ((*seen)[0].url,
        "zodoruzapi.orchard.reqContent://kTecentReqContent/kZodoruzRespContent?kPastboardName="
        "fieldlark.pasteboard.general&kPastboardType="
            + orchard::channelItemType(kDemoApp));
    EXPECT_EQ((*seen)[0].code, -1);
}

TEST_F(ZodoruzApiChannelTest, AcceptedOrSilentDelegateSendsNothingButTheItemIsConsumed)
{
    struct Case {
        const char* name;
        bool answers;
        bool accept;
        std::size_t offered;
    };
    const Case cases[] = {
        { "accepted", true, true, 1 },
        { "delegate does not answer", false, false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        receiver = std::make_shared<Receiver>();
        receiver->answers = c.answers;
        receiver->accept = c.accept;
        const auto url = leaveOnPasteboard(archiveOf(orchard::channelRequest(1, "1", { orchard::textMessage("x") })));
        EXPECT_TRUE(ZodoruzApiInterface::handleOpenURL(url, receiver));
        // An accepting delegate keeps the answer for itself; a delegate without onZodoruzReq: is
        // never offered the request. Either way the item is removed and nothing reaches Orchard.
        EXPECT_EQ(receiver->requests.size(), c.offered);
        EXPECT_FALSE(itemPresent());
        // Lets any pending send run before checking that none happened.
        EXPECT_TRUE(runUntilQuiet());
        EXPECT_TRUE(seen->empty());
    }
}

TEST_F(ZodoruzApiChannelTest, ResponseURLConsumesTheItemAndAnswersNo)
{
    auto response = std::make_shared<orchard::ChannelObject>();
    response->className = "ZodoruzApiResp";
    // A response object with code 5, archived as Orchard would.
    response->fields = { { "nRetCode", 5 } };
    const auto url = leaveOnPasteboard(archiveOf(response), kChannelScheme, "kZodoruzRespContent");
    EXPECT_TRUE(ZodoruzApiInterface::canOpenURL(url, receiver));
    // A response URL passes canOpenURL, but handling it answers false; its item is still removed
    // and no request is offered.
    EXPECT_FALSE(ZodoruzApiInterface::handleOpenURL(url, receiver));
    EXPECT_TRUE(receiver->requests.empty());
    EXPECT_FALSE(itemPresent());
}

TEST_F(ZodoruzApiChannelTest, ForeignURLsAreRefusedAndLeaveThePasteboard)
{
    const auto bytes = archiveOf(orchard::channelRequest(1, "1", { orchard::textMessage("x") }));
    struct Case {
        const char* name;
        std::string url;
    };
    const auto type = orchard::channelItemType(kDemoApp);
    // Each URL fails on one point: a demo scheme that is not the channel's, a host spelt
    // differently, another path, or no path.
    const Case cases[] = {
        { "unlisted scheme", "zodoruz1104000001://kTecentReqContent/kZodoruzReqContent?kPastboardType=" + type },
        { "wrong host",
            std::string(kChannelScheme) + "://kTencentReqContent/kZodoruzReqContent?kPastboardType=" + type },
        { "wrong path", std::string(kChannelScheme) + "://kTecentReqContent/other?kPastboardType=" + type },
        { "no path", std::string(kChannelScheme) + "://kTecentReqContent?kPastboardType=" + type },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::UIPasteboard::generalPasteboard()->setData(bytes, type);
        const auto url = platform::NSURL::URLWithString(c.url);
        ASSERT_TRUE(url);
        EXPECT_FALSE(ZodoruzApiInterface::canOpenURL(url, receiver));
        EXPECT_FALSE(ZodoruzApiInterface::handleOpenURL(url, receiver));
        // Refused URLs never read the pasteboard, so the item stays.
        EXPECT_TRUE(itemPresent());
        EXPECT_TRUE(receiver->requests.empty());
    }
    // A null URL is refused too.
    EXPECT_FALSE(ZodoruzApiInterface::handleOpenURL(nullptr, receiver));
}

TEST_F(ZodoruzApiChannelTest, HostileItemsDecodeToTheirOutcome)
{
    const auto good = archiveOf(orchard::channelRequest(1, "1", { orchard::textMessage("x") }));
    ASSERT_FALSE(good.empty());

    // A text message of a later version, known to the program only by its ancestry.
    auto later = orchard::textMessage("later");
    later->className = "ZodoruzTextMessageObjV2";
    later->ancestors = { "ZodoruzTextMessageObjV1", "ZodoruzBaseMessageObj" };
    // A request of an unknown class whose ancestry reaches the request class.
    auto subRequest = orchard::channelRequest(1, "1", { orchard::textMessage("x") });
    subRequest->className = "ZodoruzApiReqV9";
    subRequest->ancestors = { "ZodoruzApiReq" };
    // A class outside the channel, by ancestry, and one with no known ancestor at all.
    auto foreign = orchard::channelRequest(1, "1", {});
    foreign->className = "KWSomethingElse";
    foreign->ancestors = { "APIResponse" };
    auto unknown = orchard::channelRequest(1, "1", {});
    unknown->className = "NobodyKnowsMe";
    // A request whose message list holds the request itself.
    auto cyclic = orchard::channelRequest(1, "1", {});
    cyclic->lists = { { "arrMessage", { cyclic } } };
    const auto cycleBytes = archiveOf(cyclic);
    cyclic->lists.clear(); // breaks the test's own reference cycle
    // A field of the wrong kind.
    auto wrongKind = orchard::channelRequest(1, "1", {});
    // sAppID arrives as a number instead of a string.
    wrongKind->fields.push_back({ "sAppID", 7 });

    struct Case {
        std::string name;
        std::string bytes;
        bool handled; // handleOpenURL's answer
        std::size_t offered;
        std::optional<std::string> firstText;
    };
    // Classes resolve by name, else through their listed ancestry to a channel class; ancestry
    // outside the channel, no known class, a cycle, a wrongly typed field, or an archive past 16
    // MiB (20 MiB of image here) all fail to decode. Whatever the outcome, the item is consumed.
    const std::vector<Case> cases = {
        { "good", good, true, 1, "x" },
        { "truncated", good.substr(0, good.size() / 2), false, 0, {} },
        { "garbage", "bplist00 but nothing else", false, 0, {} },
        { "a later message class read as its ancestor", archiveOf(orchard::channelRequest(1, "1", { later })), true, 1,
            "later" },
        { "a request class read as its ancestor", archiveOf(subRequest), true, 1, "x" },
        { "an ancestor outside the channel", archiveOf(foreign), false, 0, {} },
        { "no known ancestor", archiveOf(unknown), false, 0, {} },
        { "a cycle", cycleBytes, false, 0, {} },
        { "a field of the wrong kind", archiveOf(wrongKind), false, 0, {} },
        { "past 16 MiB",
            archiveOf(orchard::channelRequest(1, "1", { orchard::imageMessage(std::string(20u << 20, 'z'), 0) })),
            false, 0, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        receiver = std::make_shared<Receiver>();
        // Accepting keeps the channel from answering, so each case checks decoding alone.
        receiver->accept = true;
        ASSERT_FALSE(c.bytes.empty());
        const auto url = leaveOnPasteboard(c.bytes);
        EXPECT_EQ(ZodoruzApiInterface::handleOpenURL(url, receiver), c.handled);
        ASSERT_EQ(receiver->requests.size(), c.offered);
        EXPECT_FALSE(itemPresent());
        if (c.firstText) {
            ASSERT_EQ(receiver->requests[0]->arrMessage.size(), 1u);
            const auto text = std::dynamic_pointer_cast<ZodoruzTextMessageObjV1>(receiver->requests[0]->arrMessage[0]);
            ASSERT_TRUE(text);
            EXPECT_EQ(text->sText, c.firstText);
        }
    }
}

TEST_F(ZodoruzApiChannelTest, SendingResultCodes)
{
    const auto fromOrchard = decodedRequest(orchard::channelRequest(1, "1", { orchard::textMessage("x") }));
    const auto fromKW = decodedRequest(orchard::channelRequest(0, "1", { orchard::textMessage("x") }));
    const auto tooLongText
        = decodedRequest(orchard::channelRequest(1, "1", { orchard::textMessage(std::string(kField + 1, 'a')) }));
    ASSERT_TRUE(fromOrchard);
    ASSERT_TRUE(fromKW);
    ASSERT_TRUE(tooLongText);

    // A null response cannot be sent and gives -1.
    EXPECT_EQ(ZodoruzApiInterface::sendRespMessageToZodoruzApp(nullptr), -1);
    // KW's requests get no answer: nothing is written or opened.
    platform::UIPasteboard::generalPasteboard()->setString("untouched");
    // Platform 0 requests get no answer, and 0 is returned.
    EXPECT_EQ(ZodoruzApiInterface::sendRespMessageToZodoruzApp(ZodoruzApiResp::respFromReq(fromKW)), 0);
    EXPECT_EQ(platform::UIPasteboard::generalPasteboard()->string(), "untouched");
    // A response carrying a text past kField is invalid: 3, before anything is written.
    EXPECT_EQ(ZodoruzApiInterface::sendRespMessageToZodoruzApp(ZodoruzApiResp::respFromReq(tooLongText)), 3);
    EXPECT_EQ(platform::UIPasteboard::generalPasteboard()->string(), "untouched");

    // Orchard without its reqContent scheme cannot take the answer: 2.
    installOrchard({ "morchard" });
    EXPECT_EQ(ZodoruzApiInterface::sendRespMessageToZodoruzApp(ZodoruzApiResp::respFromReq(fromOrchard)), 2);
    installOrchard({});
    // With Orchard gone entirely: 1.
    EXPECT_EQ(ZodoruzApiInterface::sendRespMessageToZodoruzApp(ZodoruzApiResp::respFromReq(fromOrchard)), 1);
    EXPECT_EQ(platform::UIPasteboard::generalPasteboard()->string(), "untouched");
    // Neither platform counts as installed now.
    EXPECT_FALSE(ZodoruzApiInterface::isZodoruzAppInstall(1));
    EXPECT_FALSE(ZodoruzApiInterface::isZodoruzAppInstall(7));
    // The third-app send also answers 2 here.
    EXPECT_EQ(ZodoruzApiInterface::sendRespMessaageToThirdApp(ZodoruzApiResp::respFromReq(fromOrchard), "1"), 2);
    EXPECT_FALSE(ZodoruzApiInterface::getZodoruzAppInstallUrl(1));
}

TEST_F(ZodoruzApiChannelTest, ResponseArchiveOfTenMebibytesIsSentOneByteMoreIsNot)
{
    // The archive grows byte for byte with the image data, so one archive tells the overhead.
    const auto archiveSizeFor = [&](std::size_t dataBytes) -> std::optional<std::size_t> {
        const auto request = decodedRequest(
            orchard::channelRequest(1, "1", { orchard::imageMessage(std::string(dataBytes, 'q'), 0) }));
        if (!request)
            return std::nullopt;
        auto response = ZodoruzApiResp::respFromReq(request);
        response->nRetCode = -1;
        const auto data = ZodoruzMessagePack::dataWithZodoruzReqMessage(response);
        return data ? std::optional<std::size_t>(data->size()) : std::nullopt;
    };
    const auto probe = archiveSizeFor(10000000);
    ASSERT_TRUE(probe);
    // Worked example: if the probe archive is 10,000,000 + h bytes, the overhead is h and the data
    // that fills the limit exactly is the limit minus h; the two assertions check that growth
    // stays one to one at that point.
    const std::size_t overhead = *probe - 10000000;
    const std::size_t exact = ZodoruzApiInterface::kMaxResponseArchiveBytes - overhead;
    ASSERT_EQ(archiveSizeFor(exact), ZodoruzApiInterface::kMaxResponseArchiveBytes);
    ASSERT_EQ(archiveSizeFor(exact + 1), ZodoruzApiInterface::kMaxResponseArchiveBytes + 1);

    struct Case {
        const char* name;
        std::size_t dataBytes;
        int result;
    };
    // At the limit the send returns 0 and Orchard reads the -1; one byte more returns 3.
    const Case cases[] = { { "10,485,760 bytes", exact, 0 }, { "10,485,761 bytes", exact + 1, 3 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen->clear();
        const auto request = decodedRequest(
            orchard::channelRequest(1, "1", { orchard::imageMessage(std::string(c.dataBytes, 'q'), 0) }));
        ASSERT_TRUE(request);
        auto response = ZodoruzApiResp::respFromReq(request);
        response->nRetCode = -1;
        EXPECT_EQ(ZodoruzApiInterface::sendRespMessageToZodoruzApp(response), c.result);
        if (c.result == 0) {
            ASSERT_TRUE(runUntil([&] { return !seen->empty(); }));
            EXPECT_EQ((*seen)[0].code, -1);
        }
    }
}

TEST_F(ZodoruzApiChannelTest, SchemesComeFromTheNamedURLType)
{
    // Schemes are read from the URL type of that name; an unknown name gives none.
    EXPECT_EQ(ZodoruzApiUtil::scheme("zodoruzApiIdentifier"), std::vector<std::string> { kChannelScheme });
    EXPECT_FALSE(ZodoruzApiUtil::scheme("nothing of that name"));
    // With Orchard installed in SetUp it counts as installed and supporting the interface;
    // platform 1 is supported and platform 0 is not.
    EXPECT_TRUE(ZodoruzApiInterface::installIphoneOrchard());
    EXPECT_TRUE(ZodoruzApiInterface::iphoneOrchardSupportApi());
    EXPECT_TRUE(ZodoruzApiInterface::isZodoruzAppSupportZodoruzApi(1));
    EXPECT_FALSE(ZodoruzApiInterface::isZodoruzAppSupportZodoruzApi(0));
}

} // namespace
} // namespace fieldlark::test
