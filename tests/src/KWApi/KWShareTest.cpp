// The KW share side's checks of a news share, at and one past each limit, and what it answers for
// a share that passes while KW is not on the phone (the web share's answer). What KW itself reads
// of a share is tested on a phone with KW (KWShareDispatchTest, the application's sharing tests).

#include <gtest/gtest.h>

#include <functional>

#include "src/KWApi/KWApi.h"
#include "src/KWApi/KWApiInterface.h"
#include "src/KWApi/KWApiNewsObject.h"
#include "src/KWApi/KWBaseReq.h"
#include "src/KWApi/SendMessageToKWReq.h"
#include "tests/support/FreshApplicationContext.h"

namespace {

struct KWShareParts {
    std::string url = "http://item.fieldlark.test/m/item/1100201.html?tgId=7";
    std::optional<std::string> title = std::string("热卖商品");
    std::optional<std::string> description = std::string("金龙鱼 优质东北大米");
    std::optional<std::string> preview = std::string("\x89PNG preview");
};

std::shared_ptr<KWBaseReq> kwShareRequest(const KWShareParts& parts)
{
    auto news = KWApiNewsObject::objectWithURL(platform::NSURL::URLWithString(parts.url), parts.title,
        parts.description, parts.preview);
    return SendMessageToKWReq::reqWithContent(news);
}

} // namespace

TEST(KWShareTest, SharesAreCheckedBeforeAnythingIsKept)
{
    FreshApplicationContext application;
    // Registered, so that the web share (KW is absent) refuses for the missing callback scheme: 1.
    KWApi::registerZURidovorAppId(std::string("1104862731"));
    const std::string longPath = "http://item.fieldlark.test/";
    const struct {
        const char* name;
        std::function<void(KWShareParts&)> change;
        int answer;
    } cases[] = {
        { "a goods share", [](KWShareParts&) {}, 1 },
        { "title of 128", [](KWShareParts& p) { p.title = std::string(128, 't'); }, 1 },
        { "title of 129", [](KWShareParts& p) { p.title = std::string(129, 't'); }, 5 },
        { "description of 512", [](KWShareParts& p) { p.description = std::string(512, 'd'); }, 1 },
        { "description of 513", [](KWShareParts& p) { p.description = std::string(513, 'd'); }, 5 },
        { "preview of 1 MiB", [](KWShareParts& p) { p.preview = std::string(1048576, 'p'); }, 1 },
        { "preview one byte over", [](KWShareParts& p) { p.preview = std::string(1048577, 'p'); }, 5 },
        { "address of 1024", [&](KWShareParts& p) { p.url = longPath + std::string(1024 - longPath.size(), 'a'); }, 1 },
        { "address of 1025", [&](KWShareParts& p) { p.url = longPath + std::string(1025 - longPath.size(), 'a'); }, 5 },
        { "no address", [](KWShareParts& p) { p.url = ""; }, 5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KWShareParts parts;
        c.change(parts);
        for (const bool orchard : { false, true }) {
            const auto req = kwShareRequest(parts);
            EXPECT_EQ(orchard ? KWApiInterface::SendReqToOrchard(req) : KWApiInterface::sendReq(req), c.answer);
        }
    }

    // Not a share at all.
    EXPECT_EQ(KWApiInterface::sendReq(nullptr), -1);
    EXPECT_EQ(KWApiInterface::SendReqToOrchard(KWBaseReq::create()), -1);
    // No object while KW is absent: nothing can go to the web share.
    EXPECT_EQ(KWApiInterface::sendReq(SendMessageToKWReq::reqWithContent(nullptr)), 1);
}

TEST(KWShareTest, TheNewsObjectKeepsItsPreviewAndFlags)
{
    const auto byAddress = KWApiNewsObject::objectWithURL(platform::NSURL::URLWithString("http://a.test/p"),
        std::string("t"), std::string("d"), platform::NSURL::URLWithString("http://a.test/i.png"));
    EXPECT_EQ(byAddress->previewImageURL()->absoluteString(), "http://a.test/i.png");
    EXPECT_FALSE(byAddress->previewImageData());
    EXPECT_EQ(byAddress->cflag(), 0u);
    byAddress->setCflag(0x8000000000000001ull);
    EXPECT_EQ(byAddress->cflag(), 0x8000000000000001ull);
    const auto req = SendMessageToKWReq::reqWithContent(byAddress);
    EXPECT_EQ(req->type(), 1);
    EXPECT_EQ(req->message(), byAddress);
}
