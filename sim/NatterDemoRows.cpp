/*
 * Defines the 纳特接口 list rows and the content they send. Most rows build one Natter request with
 * fixed demo values, send it through NTApi, and answer YES or NO from the send's result. Media
 * rows share `sendMedia`, which wraps one media object in a message with a title and a fixed
 * description. A few rows use the NatterDemoCalls they are handed: login passes the presenter and
 * delegate, the information row reports through `showResult`, and the statistics row opens a
 * nested list through `showRows`. The generated picture is also used by the KW share row.
 */
#include "sim/NatterDemoRows.h"

#include "sim/DemoList.h"
#include "sim/NatterDemoApplication.h"
#include "sim/NatterStatsDemo.h"

#include "natter/NTApi.h"
#include "natter/media/NTAppExtendObject.h"
#include "natter/media/NTEmoticonObject.h"
#include "natter/media/NTFileObject.h"
#include "natter/media/NTImageObject.h"
#include "natter/media/NTMediaMessage.h"
#include "natter/media/NTMusicObject.h"
#include "natter/media/NTVideoObject.h"
#include "natter/requests/AddCardToNTCardPackageReq.h"
#include "natter/requests/JumpToBizProfileReq.h"
#include "natter/requests/JumpToBizWebviewReq.h"
#include "natter/requests/NTCardItem.h"
#include "natter/requests/PayReq.h"
#include "natter/requests/SendAuthReq.h"
#include "natter/requests/SendMessageToNTReq.h"
#include "natter/transport/NatterApiUtil.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageRepresentation.h"

namespace sim {

namespace {

std::string sendText(int scene)
{
    auto req = SendMessageToNTReq::create();
    req->setBText(true);
    // Scene 1 gets the timeline text and any other scene gets the chat text; the row table only
    // passes 0 or 1.
    req->setText(std::string(scene == 1 ? "纳特接口的动态" : "纳特接口的文字"));
    req->setScene(scene);
    return demoYesNo(NTApi::sendReq(req));
}

std::string sendMedia(const std::string& title, const std::shared_ptr<NTMediaObject>& object)
{
    auto message = NTMediaMessage::message();
    message->setTitle(title);
    message->setDescription(std::string("来自纳特接口"));
    message->setMediaObject(object);
    // Unlike in sendText, the request is not marked as text; it carries the media message instead.
    auto req = SendMessageToNTReq::create();
    req->setMessage(message);
    return demoYesNo(NTApi::sendReq(req));
}

std::shared_ptr<NTMediaObject> imageObject()
{
    auto image = NTImageObject::object();
    // Uses the same generated 16×16 PNG as the emoticon row and the KW share row.
    image->setImageData(natterDemoPicture());
    return image;
}

std::shared_ptr<NTMediaObject> musicObject()
{
    auto music = NTMusicObject::object();
    music->setMusicUrl(std::string("http://music.fieldlark.test/song/1"));
    music->setMusicDataUrl(std::string("http://music.fieldlark.test/song/1.mp3"));
    return music;
}

std::shared_ptr<NTMediaObject> videoObject()
{
    auto video = NTVideoObject::object();
    video->setVideoUrl(std::string("http://video.fieldlark.test/v/1"));
    return video;
}

std::shared_ptr<NTMediaObject> fileObject()
{
    auto file = NTFileObject::object();
    file->setFileExtension(std::string("txt"));
    file->setFileData(natterDemoFileData());
    return file;
}

std::shared_ptr<NTMediaObject> appExtendObject()
{
    auto app = NTAppExtendObject::object();
    app->setUrl(std::string("natterdemo://item/1"));
    // extInfo is a JSON text passed as a plain string.
    app->setExtInfo(std::string("{\"id\":1}"));
    app->setFileData(natterDemoFileData());
    return app;
}

std::shared_ptr<NTMediaObject> emoticonObject()
{
    auto emoticon = NTEmoticonObject::object();
    emoticon->setEmoticonData(natterDemoPicture());
    return emoticon;
}

std::string natterLogin(const NatterDemoCalls& calls)
{
    auto req = SendAuthReq::create();
    req->setScope(std::string("user_info"));
    req->setState(std::string("demo1"));
    // Unlike the other sends, authorization is given the presenter and the delegate from the
    // calls.
    return demoYesNo(NTApi::sendAuthReq(req, calls.presenter, calls.delegate));
}

std::string pay()
{
    auto req = PayReq::create();
    req->setNonceStr(std::string("nonce-1"));
    req->setPackage(std::string("pkg=demo-1"));
    req->setPartnerId(std::string("partner-001"));
    req->setPrepayId(std::string("prepay-001"));
    req->setTimeStamp(1700000000);
    req->setSign(std::string("a/b+c"));
    return demoYesNo(NTApi::sendReq(req));
}

std::string addCards()
{
    std::vector<std::shared_ptr<NTCardItem>> cards;
    // Sends two cards. The second has a null ext, so `setExtMsg` is skipped for it and its ext
    // stays unset.
    for (const auto& [id, ext] : { std::pair<const char*, const char*> { "card#1", "a&b" }, { "card2", nullptr } }) {
        auto card = NTCardItem::create();
        card->setCardId(std::string(id));
        if (ext)
            card->setExtMsg(std::string(ext));
        cards.push_back(card);
    }
    auto req = AddCardToNTCardPackageReq::create();
    req->setCardAry(std::move(cards));
    return demoYesNo(NTApi::sendReq(req));
}

std::string openProfile()
{
    auto req = JumpToBizProfileReq::create();
    req->setUsername(std::string("oa 1"));
    req->setExtMsg(std::string());
    return demoYesNo(NTApi::sendReq(req));
}

std::string openBizWebview()
{
    auto req = JumpToBizWebviewReq::create();
    req->setTousrname(std::string("oa_1"));
    req->setExtMsg(std::string("x&y"));
    return demoYesNo(NTApi::sendReq(req));
}

std::string apiInformation(const NatterDemoCalls& calls)
{
    // These lines go to the results screen; the row's own answer shows only the two versions.
    const std::vector<std::string> lines = {
        "isNTAppInstalled " + demoYesNo(NTApi::isNTAppInstalled()),
        "isNTAppSupportApi " + demoYesNo(NTApi::isNTAppSupportApi()),
        "getApiVersion " + NTApi::getApiVersion(),
        "getSDKVersion " + NatterApiUtil::getSDKVersion(),
        "getNTAppInstallUrl " + NTApi::getNTAppInstallUrl(),
    };
    // Without a `showResult` the details are dropped, but the row still answers.
    if (calls.showResult)
        calls.showResult("接口信息", lines);
    return "SDK " + NatterApiUtil::getSDKVersion() + "，接口 " + NTApi::getApiVersion();
}

// The statistics module's operations, one row each: a tap makes that one call.
std::string statistics(const NatterDemoCalls& calls)
{
    const auto& actions = natterStatsDemoActions();
    // Without `showRows` no nested list can open, so the row answers "NO".
    if (!calls.showRows)
        return "NO";
    std::vector<NatterDemoRow> rows;
    for (const auto& action : actions)
        rows.push_back({ action.title, [call = action.call](const NatterDemoCalls&) { return call(); } });
    calls.showRows("统计", rows);
    // For example, five actions make the row read "5 项操作".
    return std::to_string(rows.size()) + " 项操作";
}

} // namespace

std::string natterDemoFileData()
{
    std::string bytes;
    // Produces 16 bytes: i=0 gives 0xF0 and i=15 gives 0xFF.
    for (int i = 0; i < 16; ++i)
        bytes.push_back(static_cast<char>(0xF0 + i));
    return bytes;
}

std::string natterDemoPicture()
{
    constexpr int side = 16;
    // Four bytes per pixel, all starting at 255: 16×16×4 = 1024 bytes. The loop sets only red,
    // green and blue, so alpha stays 255.
    std::vector<std::uint8_t> pixels(side * side * 4, 255);
    for (int i = 0; i < side * side; ++i) {
        pixels[static_cast<std::size_t>(i * 4 + 0)] = 38;
        pixels[static_cast<std::size_t>(i * 4 + 1)] = 166;
        pixels[static_cast<std::size_t>(i * 4 + 2)] = 91;
    }
    // The image is made at scale 1. A failed PNG encoding yields an empty string rather than an
    // error.
    return platform::UIImagePNGRepresentation(platform::UIImage::imageWithRGBA(side, side, 1, std::move(pixels)))
        .value_or("");
}

const std::vector<NatterDemoRow>& natterDemoRows()
{
    // Built once on first use. The order here is the order shown, and a tap selects its row by
    // position in this vector.
    static const std::vector<NatterDemoRow> rows = {
        { "分享文字（聊天）", [](const NatterDemoCalls&) { return sendText(0); } },
        { "分享文字（动态圈）", [](const NatterDemoCalls&) { return sendText(1); } },
        { "分享图片", [](const NatterDemoCalls&) { return sendMedia("纳特接口的图片", imageObject()); } },
        { "分享音乐", [](const NatterDemoCalls&) { return sendMedia("纳特接口的音乐", musicObject()); } },
        { "分享视频", [](const NatterDemoCalls&) { return sendMedia("纳特接口的视频", videoObject()); } },
        { "分享文件", [](const NatterDemoCalls&) { return sendMedia("纳特接口的文件", fileObject()); } },
        { "分享应用消息", [](const NatterDemoCalls&) { return sendMedia("纳特接口的应用消息", appExtendObject()); } },
        { "分享表情", [](const NatterDemoCalls&) { return sendMedia("纳特接口的表情", emoticonObject()); } },
        { "纳特登录", natterLogin },
        { "支付", [](const NatterDemoCalls&) { return pay(); } },
        { "添加卡券", [](const NatterDemoCalls&) { return addCards(); } },
        { "打开公众号", [](const NatterDemoCalls&) { return openProfile(); } },
        { "公众号网页", [](const NatterDemoCalls&) { return openBizWebview(); } },
        { "打开纳特", [](const NatterDemoCalls&) { return demoYesNo(NTApi::openNTApp()); } },
        { "接口信息", apiInformation },
        { "统计", statistics },
    };
    return rows;
}

} // namespace sim
