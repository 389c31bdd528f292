// The limits a message to Natter must meet, at and one past each edge, and the thumbnail the
// message keeps.

#include <gtest/gtest.h>

#include <functional>

#include "natter/NTApi.h"
#include "natter/media/NTMediaMessage.h"
#include "natter/media/NTWebpageObject.h"
#include "natter/record/AppCommunicateData.h"
#include "natter/requests/SendMessageToNTReq.h"
#include "platform/device/Bitmap.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageRepresentation.h"
#include "tests/support/FreshApplicationContext.h"

namespace {

// A JPEG padded to exactly `size` bytes: the decoder stops at the image's end marker.
std::string ntLimitsThumbOfSize(std::size_t size)
{
    // A 60 by 60 bitmap of one colour, encoded at quality 0.6, gives a small valid JPEG to pad.
    const auto image = platform::UIImage::imageWithBitmap(platform::Bitmap(60, 60, { 200, 40, 40, 255 }));
    std::string jpeg = platform::UIImageJPEGRepresentation(image, 0.6).value_or("");
    // Only a shorter JPEG is padded: a size of 0 adds nothing, so the default request carries the
    // plain JPEG, while 32768 yields exactly 32768 bytes, one under the failing case.
    if (jpeg.size() < size)
        jpeg.append(size - jpeg.size(), '\0');
    return jpeg;
}

// Builds a web page request that passes every check, so each case below changes one thing and its
// answer shows that one limit.
std::shared_ptr<SendMessageToNTReq> ntLimitsWebpageRequest()
{
    auto page = NTWebpageObject::object();
    page->setWebpageUrl(std::string("http://item.fieldlark.test/m/item/1.html?tgId=7"));
    auto message = NTMediaMessage::message();
    message->setTitle(std::string("金龙鱼 优质东北大米"));
    message->setDescription(std::string("金龙鱼 优质东北大米"));
    message->setThumbData(ntLimitsThumbOfSize(0));
    message->setMediaObject(page);
    auto req = SendMessageToNTReq::create();
    req->setMessage(message);
    req->setScene(1);
    return req;
}

} // namespace

TEST(NTRequestLimitsTest, EachLimitHoldsAtItsEdgeAndFailsOnePast)
{
    // Four-byte characters count as two units, as the platform counts lengths.
    const std::string wide = "\xF0\x9F\x8C\xBE";
    const struct {
        const char* name;
        std::function<void(SendMessageToNTReq&)> change;
        bool passes;
    } cases[] = {
        { "the web page message as the screens send it", [](SendMessageToNTReq&) {}, true },
        { "title of 512", [](SendMessageToNTReq& r) { r.message()->setTitle(std::string(512, 'a')); }, true },
        { "title of 513", [](SendMessageToNTReq& r) { r.message()->setTitle(std::string(513, 'a')); }, false },
        { "title of 257 wide characters",
            [&](SendMessageToNTReq& r) {
                // 257 four-byte characters are 1028 bytes but 514 units, two past the title limit
                // of 512, so the title fails by units.
                std::string t;
                for (int i = 0; i < 257; ++i)
                    t += wide;
                r.message()->setTitle(t);
            },
            false },
        { "description of 1024", [](SendMessageToNTReq& r) { r.message()->setDescription(std::string(1024, 'd')); },
            true },
        { "description of 1025", [](SendMessageToNTReq& r) { r.message()->setDescription(std::string(1025, 'd')); },
            false },
        { "no title or description",
            [](SendMessageToNTReq& r) {
                // An absent title and description are not checked at all, so the request passes.
                r.message()->setTitle(std::nullopt);
                r.message()->setDescription(std::nullopt);
            },
            true },
        { "thumb of 32768 bytes", [](SendMessageToNTReq& r) { r.message()->setThumbData(ntLimitsThumbOfSize(32768)); },
            true },
        { "thumb of 32769 bytes", [](SendMessageToNTReq& r) { r.message()->setThumbData(ntLimitsThumbOfSize(32769)); },
            false },
        { "thumb that is not an image", [](SendMessageToNTReq& r) { r.message()->setThumbData(std::string(100, 'x')); },
            false },
        { "no thumb", [](SendMessageToNTReq& r) { r.message()->setThumbData(std::nullopt); }, true },
        { "no media object", [](SendMessageToNTReq& r) { r.message()->setMediaObject(nullptr); }, false },
        { "page without an address",
            [](SendMessageToNTReq& r) {
                // The cast holds because the base request's media object is an NTWebpageObject; an
                // absent address fails while an empty one passes.
                std::static_pointer_cast<NTWebpageObject>(r.message()->mediaObject())->setWebpageUrl(std::nullopt);
            },
            false },
        { "page with an empty address",
            [](SendMessageToNTReq& r) {
                std::static_pointer_cast<NTWebpageObject>(r.message()->mediaObject())->setWebpageUrl(std::string());
            },
            true },
        { "address of 10240",
            [](SendMessageToNTReq& r) {
                std::static_pointer_cast<NTWebpageObject>(r.message()->mediaObject())
                    ->setWebpageUrl(std::string(10240, 'u'));
            },
            true },
        { "address of 10241",
            [](SendMessageToNTReq& r) {
                std::static_pointer_cast<NTWebpageObject>(r.message()->mediaObject())
                    ->setWebpageUrl(std::string(10241, 'u'));
            },
            false },
        { "no message", [](SendMessageToNTReq& r) { r.setMessage(nullptr); }, false },
        { "text request with a text",
            [](SendMessageToNTReq& r) {
                // With the text flag set the text is what gets checked: 10240 characters pass and
                // an empty text fails.
                r.setBText(true);
                r.setText(std::string(10240, 't'));
            },
            true },
        { "text request with an empty text",
            [](SendMessageToNTReq& r) {
                r.setBText(true);
                r.setText(std::string());
            },
            false },
    };
    // One application context serves all cases; each case gets a fresh request, so no change
    // carries over to the next.
    FreshApplicationContext application;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto req = ntLimitsWebpageRequest();
        c.change(*req);
        // ReqToData answers whether the request met every limit.
        EXPECT_EQ(AppCommunicateData::create()->ReqToData(req), c.passes);
    }
}

TEST(NTRequestLimitsTest, TheThumbIsTheImageAsJPEGAndNoImageKeepsIt)
{
    auto message = NTMediaMessage::message();
    // The image has scale 2, yet the decoded thumb is 120 pixels wide, the bitmap's own width.
    const auto image = platform::UIImage::imageWithBitmap(platform::Bitmap(120, 120, { 10, 200, 30, 255 }), 2);
    message->setThumbImage(image);
    ASSERT_TRUE(message->thumbData());
    // The thumb is the JPEG at quality 0.6, the same encoding the padded thumbs above start from.
    EXPECT_EQ(message->thumbData(), platform::UIImageJPEGRepresentation(image, 0.6));
    const auto decoded = platform::UIImageBitmap(platform::UIImage::imageWithData(*message->thumbData()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 120);

    const auto kept = message->thumbData();
    // A null image and data that decode to no image both leave the earlier thumb in place.
    message->setThumbImage(nullptr);
    EXPECT_EQ(message->thumbData(), kept);
    message->setThumbImage(platform::UIImage::imageWithData(std::string("not an image")));
    EXPECT_EQ(message->thumbData(), kept);
}

// Without a phone nothing can open Natter: every request answers NO.
TEST(NTRequestLimitsTest, SendingWithoutNatterAnswersNo)
{
    FreshApplicationContext application;
    // A null request answers false even before any registration.
    EXPECT_FALSE(NTApi::sendReq(nullptr));
    ASSERT_TRUE(NTApi::registerAppWithDescription(std::string("ntfieldlark"), std::string("禾岭通")));
    // A registered application with a valid request still answers false here.
    EXPECT_FALSE(NTApi::sendReq(ntLimitsWebpageRequest()));
}
