// "KW接口"'s open-API rows and the message channel, end to end: the simulator with
// fieldlark-backend, KW, Orchard and the developer application, driven by taps on the virtual
// clock. The answers of the calls show on the developer application's labels and its "结果"
// screen; what went over the wire is read from the back-end's request log on its control port.

#include "tests/sim/KWDemoFixture.h"

#include <future>

#include <httplib.h>

#include "counterparts/kw/KWApplication.h"
#include "counterparts/orchard/OrchardApplication.h"
#include "platform/device/Bitmap.h"
#include "platform/device/JPEGImageCodec.h"
#include "platform/device/PNGImageCodec.h"
#include "platform/libs/QBImagePickerController.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageRepresentation.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "sim/KWDemoApplication.h"
#include "src/ZodoruzOpenApi_IOS/OpenApi.h"
#include "src/ZodoruzOpenApi_IOS/SetHeadImageViewController.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"
#include "tests/support/ApplicationHands.h"

namespace sim::testing {

namespace {

using fieldlark::test::runUntil;

using KWDemoOpenApiTest = KWDemoFixture;

} // namespace

TEST_F(KWDemoOpenApiTest, UserInfoUndoesTheNicknamesEscapes)
{
    // The nickname holds each HTML-special character the back-end escapes (<, >, " and '), so the
    // label can show whether the library turned the wire's entities back into plain text.
    ASSERT_TRUE(control("POST", "/control/kw/users/10001", { { "nickname", "<b>\"小王'" } }).value("ok", false));
    login();
    tapRow("用户信息");
    ASSERT_TRUE(answered("getUserInfoResponse:")) << demo->shownTexts();
    EXPECT_TRUE(showsStatus("answer: retCode 0，detailRetCode 0，errorMsg (nil)")) << demo->shownTexts();
    // The label must show the nickname as it was set, not its escaped form.
    EXPECT_TRUE(showsStatus("userNick: <b>\"小王'")) << demo->shownTexts();
    // The wire carried the escapes.
    const auto calls = requestsTo("/user/get_simple_userinfo");
    ASSERT_FALSE(calls.empty());
    EXPECT_NE(calls.back().value("responseBody", "").find("&lt;b&gt;&quot;小王&#39;"), std::string::npos);
}

TEST_F(KWDemoOpenApiTest, MissingScopeAsksTheDelegateAndDeliversOnItsYes)
{
    login();
    tapRow("发表说说");
    // The answer says 100030 for "add_topic": the delegate is asked, says YES, and the answer
    // reaches it.
    ASSERT_TRUE(answered("addTopicResponse:")) << demo->shownTexts();
    // Lets pending work run out before the tap, so "结果" is tapped on a settled screen.
    fieldlark::test::runUntilQuiet();
    ASSERT_TRUE(demo->tap("结果"));
    ASSERT_TRUE(runUntil([&] { return demo->showsText("zodoruzNeedPerformIncrAuth:withPermissions:"); }))
        << demo->shownTexts();
    EXPECT_TRUE(demo->showsText("permissions add_topic"));
    EXPECT_NE(demo->shownTexts().find("100030"), std::string::npos) << demo->shownTexts();
}

TEST_F(KWDemoOpenApiTest, SessionKeyFormGoesOverHttpWithTheCookie)
{
    // Creating a session for uin 10001 on the control port gives the skey the cookie is later
    // checked for.
    const auto session = control("POST", "/control/kw/sessions", { { "uin", 10001 } });
    ASSERT_TRUE(session.contains("skey")) << session.dump();
    {
        // The scope makes the calls below reach the library instance in the developer
        // application's process; it ends at the closing brace, before any tap.
        platform::ApplicationContext::Scope scope(phone->applicationContext(KWDemoBundleIdentifier));
        const auto facade = OpenApi::registeredFacade();
        ASSERT_TRUE(facade);
        facade->setUin(std::string("10001"));
        facade->setSkey(session["skey"].get<std::string>());
    }
    // With uin and skey set by hand, no login is needed before this row.
    tapRow("VIP");
    ASSERT_TRUE(answered("getVipInfoResponse:")) << demo->shownTexts();
    // The converted answer carries the error fields of the server's "ret" 0: a text, not nil.
    const auto shown = demo->shownTexts();
    EXPECT_NE(shown.find("answer: retCode 0，detailRetCode 0，errorMsg "), std::string::npos) << shown;
    // A nil errorMsg would mean the converted answer dropped the error fields.
    EXPECT_EQ(shown.find("errorMsg (nil)"), std::string::npos) << shown;
    const auto calls = requestsTo("/api/user/get_vip_info");
    ASSERT_EQ(calls.size(), 1u);
    const auto& call = calls[0];
    std::string cookie;
    // The log keeps headers as [name, value] pairs; entries of another shape are skipped, and the
    // last Cookie pair found wins.
    for (const auto& header : call["headers"])
        if (header.is_array() && header.size() == 2 && header[0] == "Cookie")
            cookie = header[1].get<std::string>();
    EXPECT_NE(cookie.find("skey=" + session["skey"].get<std::string>()), std::string::npos) << call.dump();
    // No "tls" in the service field means the call went over plain HTTP.
    EXPECT_EQ(call.value("service", "").find("tls"), std::string::npos) << call.dump();
}

TEST_F(KWDemoOpenApiTest, OrchardsMessageIsDeclinedAndOrchardShowsMinusOne)
{
    // Orchard starts the exchange; the developer application is not in front when the message
    // arrives.
    launch(counterparts::OrchardBundleIdentifier);
    ASSERT_TRUE(runUntil([&] { return orchard->isInFront() && orchard->showsText("发消息给应用"); }))
        << orchard->shownTexts();
    fieldlark::test::runUntilQuiet();
    ASSERT_TRUE(orchard->tap("发消息给应用"));
    // Orchard shows -1 as the return code once the developer application has declined the message.
    ASSERT_TRUE(runUntil([&] { return orchard->isInFront() && orchard->showsText("nRetCode: -1"); }))
        << orchard->shownTexts() << demo->shownTexts();
    // Bringing the developer application back shows the request callback it logged while it
    // answered.
    launch(KWDemoBundleIdentifier);
    ASSERT_TRUE(runUntil([&] { return demo->isInFront() && showsStatus("callback: onZodoruzReq:"); }))
        << demo->shownTexts();
}

namespace {

// "设置头像": the album picker over the developer application, then the editor in the library's own
// window in front of the application's, as a person sees them.
class KWDemoHeadPicTest : public KWDemoOpenApiTest {
protected:
    // The limit in the message is 3264 × 2448; the refusal test generates a 3265 × 2448 photo, one
    // pixel wider.
    static constexpr char kTooLarge[] = "设置头像图片过大, 需要小于(3264 * 2448)";

    // Returns null unless the root presents a navigation controller whose top is the picker;
    // withDriver's result is ignored because the lambda always reports true.
    std::shared_ptr<platform::QBImagePickerController> shownPicker()
    {
        std::shared_ptr<platform::QBImagePickerController> picker;
        demo->withDriver([&](platform::UIDriver& driver) {
            const auto root = driver.window()->rootViewController();
            const auto presented = std::dynamic_pointer_cast<platform::UINavigationController>(
                root ? root->presentedViewController() : nullptr);
            picker = std::dynamic_pointer_cast<platform::QBImagePickerController>(
                presented ? presented->topViewController() : nullptr);
            return true;
        });
        return picker;
    }
    // Taps the album's photo at `index` once the picker shows `count` photos.
    void pickPhoto(std::size_t index, std::size_t count)
    {
        // ASSERT_ in this void helper returns only from the helper; the calling test goes on after
        // a fatal failure here.
        tapRow("设置头像");
        ASSERT_TRUE(runUntil([&] {
            const auto picker = shownPicker();
            // Waiting for the expected count ensures the photos the row saved are in the picker
            // before one is tapped.
            return picker && picker->photoButtons().size() == count;
        })) << demo->shownTexts();
        fieldlark::test::runUntilQuiet();
        // The picker is looked up again inside the driver call, after settle, so the button tapped
        // belongs to the picker as it stands; at() throws if index is not below the count.
        ASSERT_TRUE(demo->withDriver([&](platform::UIDriver& driver) {
            driver.settle();
            return driver.tap(shownPicker()->photoButtons().at(index));
        }));
    }
    // Runs `use` with a driver on the developer application's key window: the editor's while it shows.
    template <class Use>
    bool withKeyWindow(Use use)
    {
        // The scope makes sharedApplication() the developer application's; the key window is the
        // library's editor window while it shows, else the application's own.
        platform::ApplicationContext::Scope scope(phone->applicationContext(KWDemoBundleIdentifier));
        const auto window = platform::UIApplication::sharedApplication()->keyWindow();
        // With no key window every helper below reports false or null.
        if (!window)
            return false;
        platform::UIDriver driver(window);
        return use(driver);
    }
    std::shared_ptr<SetHeadImageViewController> shownEditor()
    {
        std::shared_ptr<SetHeadImageViewController> editor;
        withKeyWindow([&](platform::UIDriver& driver) {
            // Null whenever the key window's root is not the editor, which is how the tests see
            // that its window has gone.
            editor = std::dynamic_pointer_cast<SetHeadImageViewController>(driver.window()->rootViewController());
            return true;
        });
        return editor;
    }
    bool editorShows(const std::string& text)
    {
        return withKeyWindow([&](platform::UIDriver& driver) { return driver.findViewByText(text) != nullptr; });
    }
    bool tapInEditor(const std::string& text)
    {
        return withKeyWindow([&](platform::UIDriver& driver) {
            driver.settle();
            const auto view = driver.findViewByText(text);
            // settle() runs first so the view found is the one on screen now; a missing text gives
            // false without a tap.
            return view && driver.tap(view);
        });
    }
    // The face the back-end stored for 10001: its media type and bytes (404: none).
    Reply storedFace()
    {
        const auto port = simulator_->backend()->ports().control;
        // The request blocks its own thread while this one keeps running the virtual clock, so the
        // back-end can answer it.
        auto answer = std::async(std::launch::async, [port] {
            httplib::Client client("127.0.0.1", port);
            const auto result = client.Get("/control/kw/users/10001/face");
            Reply reply;
            // A failed connection leaves the Reply as default-constructed, so the status checks
            // fail.
            if (result) {
                reply.status = result->status;
                reply.body = result->body;
                reply.contentType = result->get_header_value("Content-Type");
            }
            return reply;
        });
        // wait_for with zero seconds only polls the future; runUntil keeps time moving between
        // polls.
        EXPECT_TRUE(runUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return answer.get();
    }
};

} // namespace

TEST_F(KWDemoHeadPicTest, AnAlbumPhotoGoesThroughTheEditorAndBecomesTheStoredFace)
{
    login();
    // The album is empty: the row saves its two demo photos first.
    pickPhoto(0, 2);
    ASSERT_TRUE(runUntil([&] {
        const auto editor = shownEditor();
        return editor && editor->image() && editor->nick();
    })) << demo->shownTexts();
    const auto editor = shownEditor();
    // The editor holds the album photo at its full 640 × 480 size.
    EXPECT_EQ(editor->image()->size(), platform::CGSizeMake(640, 480));
    EXPECT_TRUE(editorShows("王建国")) << "the nickname the profile answered";
    // Nothing is stored before "选取", so the back-end answers 404.
    EXPECT_EQ(storedFace().status, 404);

    fieldlark::test::runUntilQuiet();
    ASSERT_TRUE(tapInEditor("选取"));
    ASSERT_TRUE(runUntil([&] { return editorShows("设置成功"); }));
    // Done after the notice: the window goes and the application is in front again.
    ASSERT_TRUE(runUntil([&] { return !shownEditor(); }));
    EXPECT_TRUE(demo->isInFront());
    ASSERT_TRUE(answered("setUserHeadpicResponse:")) << demo->shownTexts();

    const auto calls = requestsTo("/user/set_user_face");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value("method", ""), "POST") << calls[0].dump();
    const auto face = storedFace();
    ASSERT_EQ(face.status, 200);
    EXPECT_EQ(face.contentType, "image/png") << "a small picture goes as PNG";
    const auto decoded = platform::PNGImageCodec::decode(face.body);
    ASSERT_TRUE(decoded.hasValue());
    // The frame's inner square at the fitting zoom of 2/3: 318 × 3/2 image points.
    EXPECT_NEAR(decoded.value().width(), 477, 1);
    EXPECT_EQ(decoded.value().width(), decoded.value().height());
    const auto user = control("GET", "/control/kw/users/10001");
    // The back-end records the face as the file name, a colon and the stored byte count.
    EXPECT_EQ(user["user"].value("face", ""), "IMG_0001.png:" + std::to_string(face.body.size())) << user.dump();
}

TEST_F(KWDemoHeadPicTest, APhotoAboveTheLimitIsRefusedAtOnce)
{
    // Generating a photo through the API leaves the album with only it, which is why pickPhoto
    // expects one photo.
    ASSERT_EQ(post("/api/photos", { { "generate", { { "width", 3265 }, { "height", 2448 } } } }).status, 200);
    login();
    pickPhoto(0, 1);
    ASSERT_TRUE(answered("setUserHeadpicResponse:")) << demo->shownTexts();
    // The refusal comes from the library before any upload, as retCode 1 with the limit's message.
    EXPECT_TRUE(showsStatus(std::string("answer: retCode 1，detailRetCode 65536，errorMsg ") + kTooLarge))
        << demo->shownTexts();
    EXPECT_FALSE(shownEditor());
    // No request reached the back-end for the oversized photo.
    EXPECT_TRUE(requestsTo("/user/set_user_face").empty());
}

TEST_F(KWDemoHeadPicTest, TheFaceGoesAsPngUpToItsLimitAndAsJpegAbove)
{
    login();
    // A noisy picture's PNG is far above 102,400 bytes; a flat one's far below.
    platform::Bitmap noisy(300, 300, { 0, 0, 0, 255 });
    // A fixed seed and a linear congruential step give the same noise on every run; the uint32_t
    // product wraps modulo 2^32.
    std::uint32_t state = 12345;
    for (long y = 0; y < 300; ++y)
        for (long x = 0; x < 300; ++x) {
            state = state * 1103515245u + 12345u;
            // The three colour channels take the state's top, second and third bytes after the
            // cast truncates each shift to 8 bits; alpha stays opaque.
            noisy.setPixel(x, y,
                { static_cast<std::uint8_t>(state >> 24), static_cast<std::uint8_t>(state >> 16),
                    static_cast<std::uint8_t>(state >> 8), 255 });
        }
    // Each case pairs a picture with the media type its upload must have; the noisy bitmap is
    // copied into the first case.
    const struct {
        const char* name;
        platform::Bitmap picture;
        const char* type;
    } cases[] = {
        { "noisy: JPEG at 0.5", noisy, "image/jpeg" },
        { "flat: PNG", platform::Bitmap(300, 300, { 86, 171, 47, 255 }), "image/png" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = platform::UIImage::imageWithBitmap(c.picture);
        const auto context = phone->applicationContext(KWDemoBundleIdentifier);
        std::shared_ptr<ZodoruzOAuth> facade;
        // -1 stays if the call is never made; a started call returns another sequence number.
        std::int32_t seq = -1;
        std::size_t pngBytes = 0;
        {
            platform::ApplicationContext::Scope scope(context);
            facade = OpenApi::registeredFacade();
            ASSERT_TRUE(facade);
            // The same PNG encoding the library makes; a missing representation counts as 0 bytes.
            pngBytes = platform::UIImagePNGRepresentation(image).value_or("").size();
            // Calling the library directly skips the picker and editor; an empty name tests the
            // default face name checked below.
            seq = facade->didFinishedSetUserLocalPic(nullptr, image, "");
        }
        EXPECT_NE(seq, -1);
        // The size decides the type: above 102,400 bytes the face must go as JPEG, at or below as
        // PNG.
        EXPECT_EQ(pngBytes > 102400, std::string(c.type) == "image/jpeg") << pngBytes;
        // The call leaves the facade's table when its answer came.
        ASSERT_TRUE(runUntil([&] { return facade->apiRequestCount() == 0; }));
        const auto face = storedFace();
        ASSERT_EQ(face.status, 200);
        EXPECT_EQ(face.contentType, c.type);
        if (std::string(c.type) == "image/jpeg")
            EXPECT_TRUE(platform::JPEGImageCodec::decode(face.body).hasValue());
        else
            EXPECT_EQ(face.body.size(), pngBytes);
        const auto user = control("GET", "/control/kw/users/10001");
        // rfind at position 0 is a prefix test: the stored name must start with "kwPic:".
        EXPECT_EQ(user["user"].value("face", "").rfind("kwPic:", 0), 0u) << "an empty name goes as kwPic";
    }
}

} // namespace sim::testing
