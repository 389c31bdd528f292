// The facade's open-API operations on their own: the nickname's escapes, the encrypted token,
// the calls that send nothing without a session, the generic request's checks, and the table of
// pending calls under cancelling.

#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSDate.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/UIImage.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCAPIRequest.h"
#include "src/ZodoruzOpenApi_IOS/SetHeadImageViewController.h"
#include "src/ZodoruzOpenApi_IOS/TCUiKit.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiUtil.h"
#include "tests/src/ZodoruzOpenApi_IOS/KWLoginPhone.h"

namespace fieldlark::test {
namespace {

using KWOpenApiOperationsTest = KWLoginPhoneTest;

// Each case passes an optional text to the static unescaper and expects an optional back, so a
// missing nickname must stay missing rather than become an empty string.
TEST(KWOpenApiOperations, NicknameEscapesAreUndoneInOrder)
{
    const struct {
        const char* name;
        std::optional<std::string> text;
        std::optional<std::string> expected;
    } cases[] = {
        { "nil stays nil", std::nullopt, std::nullopt },
        { "markup and quotes", std::string("&lt;b&gt;&quot;小王&#39;"), std::string("<b>\"小王'") },
        { "escaped line end", std::string("a\\nb"), std::string("a\nb") },
        // The backslash is restored after the line ends, so an escaped backslash before "n" stays.
        { "backslash then n", std::string("&#92;n"), std::string("\\n") },
        { "ampersand escapes are not the platform's", std::string("&amp;lt;"), std::string("&amp;lt;") },
        { "plain", std::string("王建国"), std::string("王建国") },
    };
    // The "&amp;lt;" case comes back unchanged, so "&amp;" is not among the escapes undone and no
    // later step can turn it into "<".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZodoruzOAuth::stringByTCOSDKReplacingHtmlEscapes(c.text), c.expected);
    }
}

// The expected token is the MD5 of one string: a fixed prefix, the access token, then 123, the
// open id and a fixed suffix, with a missing value written as "(null)".
TEST_F(KWOpenApiOperationsTest, EncryptedTokenSaltsTokenIdAndOpenId)
{
    makeFacade();
    const struct {
        const char* name;
        std::optional<std::string> token;
        std::optional<std::string> openId;
        std::string salted;
    } cases[] = {
        { "both", std::string("TOKEN"), std::string("OPENID"), "remoter&kit&wsxed***80357%%TOKEN123OPENIDshare5.2" },
        { "missing ones read (null)", std::nullopt, std::nullopt,
            "remoter&kit&wsxed***80357%%(null)123(null)share5.2" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        oauth->setAccessToken(c.token);
        oauth->setOpenId(c.openId);
        const auto token = oauth->localEncrytedToken();
        // 32 is the length of an MD5 digest written in hex, so the token is text rather than the
        // 16 raw bytes.
        EXPECT_EQ(token.size(), 32u);
        EXPECT_EQ(token, ZodoruzApiUtil::md5(c.salted));
    }
}

// Every sending operation, the generic cgiRequestWithURL included, returns false before a session
// exists, and none adds a pending entry or reaches the delegate.
TEST_F(KWOpenApiOperationsTest, NothingIsSentWithoutASession)
{
    makeFacade();
    nlohmann::json params = { { "con", "x" } };
    EXPECT_FALSE(oauth->getUserInfo());
    EXPECT_FALSE(oauth->getVipInfo());
    EXPECT_FALSE(oauth->addTopicWithParams(params));
    EXPECT_FALSE(
        oauth->cgiRequestWithURL(platform::NSURL::URLWithString("https://kwopenapi.fieldlark.test/user/get_vip_info"),
            "GET", {}, {}));
    // A token alone is no session: it needs an expiry ahead and an open id.
    oauth->setAccessToken(std::string("TOKEN"));
    // With a token but no expiry or open id, the album call is still refused.
    EXPECT_FALSE(oauth->getListAlbum());
    EXPECT_EQ(oauth->apiRequestCount(), 0u);
    EXPECT_TRUE(delegate->calls.empty());
}

// Gives each test a facade with a valid session (a token, an expiry 3600 seconds ahead and an open
// id), so sends are accepted.
class KWOpenApiSessionTest : public KWLoginPhoneTest {
protected:
    void SetUp() override
    {
        KWLoginPhoneTest::SetUp();
        // A fatal failure in the base setup leaves no phone to build the facade on, so setup stops
        // here.
        if (HasFatalFailure())
            return;
        makeFacade();
        oauth->setAccessToken(std::string("TOKEN"));
        oauth->setExpirationDate(platform::NSDate::dateWithTimeIntervalSinceNow(3600));
        oauth->setOpenId(std::string("OPENID"));
        // The recording delegate claims only these selectors, which cover the user-info and album
        // calls used below.
        delegate->answers = { "getUserInfoResponse:", "getListAlbumResponse:", "getVipInfoResponse:" };
    }
};

TEST_F(KWOpenApiSessionTest, CancelAllStopsTheAnswersAndKeepsTheEntries)
{
    ASSERT_TRUE(oauth->getUserInfo());
    ASSERT_TRUE(oauth->getListAlbum());
    ASSERT_EQ(oauth->apiRequestCount(), 2u);
    // Cancelling everything stops delivery but does not empty the table: the count stays at 2.
    oauth->cancelAllAPIRequest();
    EXPECT_EQ(oauth->apiRequestCount(), 2u);
    // Running the loop until it is quiet gives any answer the chance to arrive, so the empty lists
    // show that nothing came after the cancel.
    runUntilQuiet();
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_TRUE(delegate->responses.empty());
}

// cancel looks up the pending table by the JSON user data set on the request and returns whether
// it removed an entry.
TEST_F(KWOpenApiSessionTest, CancelFindsTheCallByItsUserData)
{
    EXPECT_FALSE(oauth->cancel(nlohmann::json("mine"))) << "an empty table";
    auto request = TCAPIRequest::initWithURL("https://kwopenapi.fieldlark.test/user/get_vip_info", "get");
    ASSERT_TRUE(request);
    request->setParamUserData("mine");
    ASSERT_TRUE(oauth->sendAPIRequest(request, {}));
    ASSERT_EQ(oauth->apiRequestCount(), 1u);
    EXPECT_FALSE(oauth->cancel(nlohmann::json("another")));
    EXPECT_EQ(oauth->apiRequestCount(), 1u);
    // A match removes the entry, unlike cancelAllAPIRequest, which leaves entries in place.
    EXPECT_TRUE(oauth->cancel(nlohmann::json("mine")));
    EXPECT_EQ(oauth->apiRequestCount(), 0u);
    // A request goes out once.
    EXPECT_FALSE(oauth->sendAPIRequest(request, {}));
}

// Only GET and POST are sent, compared without regard to case ("get" passes), and an empty address
// is refused whatever the method.
TEST_F(KWOpenApiSessionTest, GenericRequestsNeedAnAddressAndGetOrPost)
{
    const struct {
        const char* name;
        std::string url;
        std::string method;
        bool sent;
    } cases[] = {
        { "get in lower case", "https://kwopenapi.fieldlark.test/user/get_vip_info", "get", true },
        { "post", "https://kwopenapi.fieldlark.test/share/add_share", "POST", true },
        { "put", "https://kwopenapi.fieldlark.test/user/get_vip_info", "PUT", false },
        { "no address", "", "GET", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sent requests stay in the table across cases, so each case measures its own change
        // against the count taken before it.
        const auto before = oauth->apiRequestCount();
        auto request = TCAPIRequest::initWithURL(c.url, c.method);
        ASSERT_TRUE(request);
        EXPECT_EQ(oauth->sendAPIRequest(request, {}), c.sent);
        EXPECT_EQ(oauth->apiRequestCount(), before + (c.sent ? 1 : 0));
        if (c.sent) {
            // A request key exists only once the facade has accepted the request.
            EXPECT_TRUE(request->requestKey());
        }
    }
    oauth->cancelAllAPIRequest();
}

// Exactly 3264 by 2448 opens the editor, while one more column or no picture is refused at once
// with retCode 1 and detailRetCode 65536. setUserHeadpic returns true in all three cases, so true
// means the call was handled, not that the editor opened.
TEST_F(KWOpenApiSessionTest, AHeadPictureUpTo3264By2448OpensTheEditorAndALargerOneIsRefusedAtOnce)
{
    // A known nickname: the editor needs no profile call.
    oauth->setUserNick(std::string("王建国"));
    delegate->answers = { "setUserHeadpicResponse:", "zodoruzOAuth:doCloseViewController:" };
    // Only the size matters here: each picture is a single colour at the requested width and
    // height.
    const auto picture = [](long width, long height) {
        return platform::UIImage::imageWithBitmap(platform::Bitmap(width, height, { 9, 9, 9, 255 }));
    };
    const struct {
        const char* name;
        std::shared_ptr<const platform::UIImage> pic;
        bool opens;
    } cases[] = {
        { "at the limit", picture(3264, 2448), true },
        { "one column more", picture(3265, 2448), false },
        { "no picture", nullptr, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->calls.clear();
        delegate->responses.clear();
        std::shared_ptr<platform::UIViewController> editor;
        EXPECT_TRUE(oauth->setUserHeadpic({ c.pic, std::string("face.png") }, editor));
        EXPECT_EQ(editor != nullptr, c.opens);
        if (c.opens) {
            ASSERT_TRUE(oauth->tcUiKit());
            EXPECT_EQ(oauth->tcUiKit()->headImageViewController(), editor);
            // The kit keeps the controller but creates no window for it.
            EXPECT_FALSE(oauth->tcUiKit()->window()) << "the application presents the controller itself";
            const auto headImage = std::dynamic_pointer_cast<SetHeadImageViewController>(editor);
            ASSERT_TRUE(headImage);
            EXPECT_EQ(headImage->fileName(), std::optional<std::string>("face.png"));
            EXPECT_TRUE(delegate->calls.empty());
            continue;
        }
        ASSERT_EQ(delegate->calls, std::vector<std::string> { "setUserHeadpicResponse:" });
        const auto& refusal = delegate->responses.at(0);
        EXPECT_EQ(refusal->retCode, 1);
        EXPECT_EQ(refusal->detailRetCode, 65536);
        EXPECT_EQ(refusal->errorMsg, std::optional<std::string>("设置头像图片过大, 需要小于(3264 * 2448)"));
    }
    EXPECT_EQ(oauth->apiRequestCount(), 0u) << "nothing went to the open platform";

    // The editor done: 0.1 s later the delegate hears of it and the presenter lets the editor go.
    delegate->calls.clear();
    // didCancelled defers the close by 0.1 s. At 0.05 s nothing has happened; after another 0.1 s
    // (0.15 s in all) the delegate has been told and the kit has dropped the editor.
    oauth->didCancelled(-1);
    platform::RunLoop::main().advance(0.05);
    EXPECT_TRUE(delegate->calls.empty());
    platform::RunLoop::main().advance(0.1);
    EXPECT_EQ(delegate->calls, std::vector<std::string> { "zodoruzOAuth:doCloseViewController: editor" });
    EXPECT_FALSE(oauth->tcUiKit()->headImageViewController());

    // Without a session the editor never opens.
    oauth->setAccessToken(std::nullopt);
    // Clearing the token ends the session, so both overloads of setUserHeadpic return false and
    // the out parameter stays empty.
    std::shared_ptr<platform::UIViewController> none;
    EXPECT_FALSE(oauth->setUserHeadpic({ picture(100, 100), std::nullopt }, none));
    EXPECT_FALSE(oauth->setUserHeadpic({ picture(100, 100), std::nullopt }));
    EXPECT_FALSE(none);
    // With no upload in progress, the finish callback returns -1.
    EXPECT_EQ(oauth->didFinishedSetUserLocalPic(nullptr, picture(100, 100), "x"), -1) << "nothing in flight";
}

} // namespace
} // namespace fieldlark::test
