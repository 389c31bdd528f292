// The library's two archivable values: each field under its archive key (as any reader of the
// platform's property lists sees it), the round trip, the unarchived rank weight, the text form,
// and hostile archives that give nothing.

#include <gtest/gtest.h>

#include "natter/AppRegisterInfo.h"
#include "natter/AppSettingItem.h"
#include "platform/device/NSPropertyListSerialization.h"

namespace {

// A 1 MiB limit on the bytes given to unarchive, used everywhere except the case that tests the
// limit itself.
constexpr std::size_t kArchiveBound = 1 << 20;

// The archive's root object entry as a plain property-list reader sees it: key to value, UIDs
// followed into "$objects".
nlohmann::json archivedFields(const std::string& bytes)
{
    const auto plist = platform::NSPropertyListSerialization::propertyListWithData(bytes);
    EXPECT_TRUE(plist.hasValue());
    // Returns an empty object on a parse failure, so the comparison fails rather than reading a
    // missing value.
    if (!plist.hasValue())
        return {};
    const auto& archive = plist.value();
    const auto& objects = archive["$objects"];
    // A dictionary holding "CF$UID" is a reference, an index into "$objects". Any other value is
    // stored inline. Only one level of reference is followed.
    const auto follow = [&](const nlohmann::json& value) {
        if (value.is_object() && value.contains("CF$UID"))
            return objects[value["CF$UID"].get<std::size_t>()];
        return value;
    };
    auto root = follow(archive["$top"]["root"]);
    nlohmann::json fields = nlohmann::json::object();
    for (const auto& [key, value] : root.items())
        fields[key] = key == "$class" ? follow(value)["$classname"] : follow(value);
    return fields;
}

// Sets every registration field to a distinct value. 4000000000 is past the signed 32-bit range,
// and 0xFFFFFFFF has every bit set. The rank weight of 55 shows that weight is dropped by
// archiving.
std::shared_ptr<AppRegisterInfo> filledInfo()
{
    auto info = AppRegisterInfo::create();
    info->setAppID(std::string("nt0d5e7a1c3b9f2468"));
    info->setAppIdentifier(std::string("fieldlark.simulator.natterdemo"));
    info->setAppName(std::string("纳特接口"));
    info->setAppName4ZhTw(std::string("納特接口"));
    info->setAppName4EnUs(std::string("Natter API"));
    info->setAppDescription(std::string("纳特接口演示"));
    info->setAppDescription4EnUs(std::string("demo"));
    info->setAppDescription4ZhTw(std::string("演示"));
    info->setAppInstallUrl(std::string("https://a/install"));
    info->setAppIconUrl(std::string("https://a/icon"));
    info->setAppWatermarkUrl(std::string("https://a/mark"));
    info->setAppTypeList(std::string("1,2"));
    info->setAppDevInfo(std::string("dev"));
    info->setAppDownloadUrl(std::string("https://a/dl"));
    info->setAppDownloadUrlMD5(std::string("d41d8cd98f00b204e9800998ecf8427e"));
    info->setAppAddedByUser(true);
    info->setNeedUpdateInfo(true);
    info->setNeedUpdateIcon(false);
    info->setNeedUpdateWatermark(true);
    info->setAppCanShowNew(true);
    info->setIsNewApp(true);
    info->setAppInfoVer(7);
    info->setLastUpdateInfoTime(4000000000u);
    info->setLastUpdateWatermarkTime(2);
    info->setLastUpdateIconTime(3);
    info->setAppInfoFlag(0xFFFFFFFFu);
    info->setAppUpdateVersion(9);
    info->setNextUpdateInfoTime(1700000000);
    info->setRankWeight(55);
    return info;
}

} // namespace

TEST(AppArchiveTest, ASettingItemRoundTripsUnderItsKeys)
{
    auto item = AppSettingItem::create();
    item->setAppID(std::string("nt0d5e7a1c3b9f2468"));
    item->setOpenID(std::string("oid-1001"));
    // 4000000000 exceeds INT32_MAX, so this checks that an unsigned 32-bit flag survives the
    // archive.
    item->setFlag(4000000000u);
    item->setAppAddedByUser(true);
    const auto bytes = platform::NSKeyedArchiver::archivedDataWithRootObject(item);
    ASSERT_TRUE(bytes.hasValue());
    // Comparing whole objects means the archive must hold these keys and no others.
    EXPECT_EQ(archivedFields(bytes.value()),
        (nlohmann::json { { "$class", "AppSettingItem" }, { "appID", "nt0d5e7a1c3b9f2468" }, { "openID", "oid-1001" },
            { "flag", 4000000000u }, { "appAddedByUser", true } }));
    const auto back = AppSettingItem::unarchive(bytes.value(), kArchiveBound);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->appID(), "nt0d5e7a1c3b9f2468");
    EXPECT_EQ(back->openID(), "oid-1001");
    EXPECT_EQ(back->flag(), 4000000000u);
    EXPECT_TRUE(back->appAddedByUser());

    // A new item: every field empty, absent texts as nil.
    const auto empty = platform::NSKeyedArchiver::archivedDataWithRootObject(AppSettingItem::create());
    ASSERT_TRUE(empty.hasValue());
    const auto emptyBack = AppSettingItem::unarchive(empty.value(), kArchiveBound);
    ASSERT_TRUE(emptyBack);
    EXPECT_EQ(emptyBack->appID(), std::nullopt);
    EXPECT_EQ(emptyBack->flag(), 0u);
    EXPECT_FALSE(emptyBack->appAddedByUser());
}

TEST(AppArchiveTest, ARegistrationRoundTripsUnderItsKeysWithoutItsRankWeight)
{
    const auto info = filledInfo();
    // The text form shows only name and appid, each printed as "(null)" when unset.
    EXPECT_EQ(info->description(), "{ name:纳特接口 appid:nt0d5e7a1c3b9f2468}");
    EXPECT_EQ(AppRegisterInfo::create()->description(), "{ name:(null) appid:(null)}");
    const auto bytes = platform::NSKeyedArchiver::archivedDataWithRootObject(info);
    ASSERT_TRUE(bytes.hasValue());
    const auto fields = archivedFields(bytes.value());
    // Archive keys differ from the setter names: appAddedByUser is "added", appInstallUrl is
    // "appurl" and appDescription is "description". The rank weight has no key. The all-ones flag
    // is stored as -1, a signed 32-bit value.
    EXPECT_EQ(fields,
        (nlohmann::json { { "$class", "AppRegisterInfo" }, { "added", true }, { "appID", "nt0d5e7a1c3b9f2468" },
            { "appIdentifier", "fieldlark.simulator.natterdemo" }, { "appName", "纳特接口" },
            { "appName4ZhTw", "納特接口" }, { "appName4EnUs", "Natter API" }, { "description", "纳特接口演示" },
            { "description4EnUs", "demo" }, { "description4ZhTw", "演示" }, { "appurl", "https://a/install" },
            { "needUpdateInfo", true }, { "needUpdateIcon", false }, { "needUpdateWaterMark", true },
            { "appInfoVer", 7 }, { "appiconurl", "https://a/icon" }, { "appwatermarkurl", "https://a/mark" },
            { "lastUpdateInfoTime", 4000000000u }, { "lastUpdateWatermarkTime", 2 }, { "lastUpdateIconTime", 3 },
            { "apptypelist", "1,2" }, { "appdevinfo", "dev" }, { "appinfoflag", -1 }, { "appupdateversion", 9 },
            { "appcanshownew", true }, { "isnewapp", true }, { "appdownloadurl", "https://a/dl" },
            { "appdownloadurlmd5", "d41d8cd98f00b204e9800998ecf8427e" }, { "nextupdateinfotime", 1700000000 } }));

    const auto back = AppRegisterInfo::unarchive(bytes.value(), kArchiveBound);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->description(), info->description());
    EXPECT_EQ(back->appDownloadUrlMD5(), info->appDownloadUrlMD5());
    EXPECT_EQ(back->appDescription4ZhTw(), "演示");
    EXPECT_TRUE(back->needUpdateWatermark());
    EXPECT_FALSE(back->needUpdateIcon());
    // Reading the stored -1 back gives 0xFFFFFFFF again.
    EXPECT_EQ(back->appInfoFlag(), 0xFFFFFFFFu);
    EXPECT_EQ(back->lastUpdateInfoTime(), 4000000000u);
    EXPECT_EQ(back->nextUpdateInfoTime(), 1700000000u);
    // The weight of 55 was set before archiving but comes back as 0.
    EXPECT_EQ(back->rankWeight(), 0u) << "not archived";
}

TEST(AppArchiveTest, HostileArchivesGiveNothing)
{
    const auto good = platform::NSKeyedArchiver::archivedDataWithRootObject(filledInfo());
    ASSERT_TRUE(good.hasValue());
    auto plist = platform::NSPropertyListSerialization::propertyListWithData(good.value()).value();
    // Copies the decoded good archive, applies one change, and encodes it again as a binary
    // property list. Each hostile case is then a single edit away from a valid archive.
    const auto rewritten = [&](const std::function<void(nlohmann::json&)>& change) {
        auto copy = plist;
        change(copy);
        return platform::NSPropertyListSerialization::dataWithPropertyList(copy,
            platform::NSPropertyListBinaryFormat_v1_0)
            .value();
    };
    // The index of the root object inside "$objects", used by the edits below.
    const std::size_t root = plist["$top"]["root"]["CF$UID"].get<std::size_t>();
    nlohmann::json nested = nlohmann::json::array();
    // An empty array wrapped 100 times, giving an archive nested past any depth a registration
    // needs.
    for (int i = 0; i < 100; ++i)
        nested = nlohmann::json::array({ nested });
    const struct {
        const char* name;
        std::string bytes;
        std::size_t bound;
    } cases[] = {
        { "truncated", good.value().substr(0, good.value().size() / 2), kArchiveBound },
        { "a reference out of range", rewritten([&](nlohmann::json& p) {
             // A reference to object 100000, far past the end of "$objects".
             p["$objects"][root]["appName"] = { { "CF$UID", 100000 } };
         }),
            kArchiveBound },
        { "a field that refers to its own object", rewritten([&](nlohmann::json& p) {
             // The name points back at the root object itself, making a cycle.
             p["$objects"][root]["appName"] = { { "CF$UID", root } };
         }),
            kArchiveBound },
        { "a text field of another kind", rewritten([&](nlohmann::json& p) { p["$objects"][root]["appID"] = 5; }),
            kArchiveBound },
        { "100 deep", platform::NSKeyedArchiver::archivedDataWithRootObject(nested).value(), kArchiveBound },
        { "a class not allowed",
            platform::NSKeyedArchiver::archivedDataWithRootObject(AppSettingItem::create()).value(), kArchiveBound },
        { "past the byte bound", good.value(), good.value().size() - 1 },
        { "20 MiB", std::string(20 * 1024 * 1024, 'b'), kArchiveBound },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every hostile input must give nullptr, never a partly filled object.
        EXPECT_EQ(AppRegisterInfo::unarchive(c.bytes, c.bound), nullptr);
    }
    // The settings item refuses a registration likewise, and a flag past 32 bits.
    EXPECT_EQ(AppSettingItem::unarchive(good.value(), kArchiveBound), nullptr);
    auto item = platform::NSPropertyListSerialization::propertyListWithData(
        platform::NSKeyedArchiver::archivedDataWithRootObject(AppSettingItem::create()).value())
                    .value();
    const std::size_t itemRoot = item["$top"]["root"]["CF$UID"].get<std::size_t>();
    // 2^40 needs more than 32 bits, so the flag cannot be held and the item is refused.
    item["$objects"][itemRoot]["flag"] = int64_t(1) << 40;
    EXPECT_EQ(AppSettingItem::unarchive(platform::NSPropertyListSerialization::dataWithPropertyList(item,
                                            platform::NSPropertyListBinaryFormat_v1_0)
                                            .value(),
                  kArchiveBound),
        nullptr);
}
