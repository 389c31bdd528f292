/*
 * Writes and reads a registration through one table of member pointers and archive keys, so
 * encodeWithCoder and the decoder that unarchive registers walk the same fields in the same
 * groups. Texts go out as text or nil, and booleans as booleans. The integers group goes out as
 * 64-bit integers that are checked back into 32 bits, and the words group as signed 32-bit
 * integers whose bits are cast back. The decoder is registered once per process, on the first call
 * to unarchive, before any archive is read.
 */
#include "natter/AppRegisterInfo.h"

#include <mutex>

#include "natter/AppArchiveFields.h"
#include "platform/device/NSKeyedUnarchiver.h"

// The archive key of each field, by kind: one table for writing and reading.
struct AppRegisterInfoFields {
    // Pairs a member of AppRegisterInfo with its archive key. The struct is a friend of the class,
    // so these pointers can name private fields.
    template <class T>
    struct Field {
        T AppRegisterInfo::*member;
        const char* key;
    };
    static constexpr Field<std::optional<std::string>> texts[] = {
        { &AppRegisterInfo::appID_, "appID" },
        { &AppRegisterInfo::appIdentifier_, "appIdentifier" },
        { &AppRegisterInfo::appName_, "appName" },
        { &AppRegisterInfo::appName4ZhTw_, "appName4ZhTw" },
        { &AppRegisterInfo::appName4EnUs_, "appName4EnUs" },
        { &AppRegisterInfo::appDescription_, "description" },
        { &AppRegisterInfo::appDescription4EnUs_, "description4EnUs" },
        { &AppRegisterInfo::appDescription4ZhTw_, "description4ZhTw" },
        { &AppRegisterInfo::appInstallUrl_, "appurl" },
        { &AppRegisterInfo::appIconUrl_, "appiconurl" },
        { &AppRegisterInfo::appWatermarkUrl_, "appwatermarkurl" },
        { &AppRegisterInfo::appTypeList_, "apptypelist" },
        { &AppRegisterInfo::appDevInfo_, "appdevinfo" },
        { &AppRegisterInfo::appDownloadUrl_, "appdownloadurl" },
        { &AppRegisterInfo::appDownloadUrlMD5_, "appdownloadurlmd5" },
    };
    static constexpr Field<bool> booleans[] = {
        { &AppRegisterInfo::appAddedByUser_, "added" },
        { &AppRegisterInfo::needUpdateInfo_, "needUpdateInfo" },
        { &AppRegisterInfo::needUpdateIcon_, "needUpdateIcon" },
        { &AppRegisterInfo::needUpdateWatermark_, "needUpdateWaterMark" },
        { &AppRegisterInfo::appCanShowNew_, "appcanshownew" },
        { &AppRegisterInfo::isNewApp_, "isnewapp" },
    };
    // Archived as integers.
    static constexpr Field<uint32_t> integers[] = {
        { &AppRegisterInfo::appInfoVer_, "appInfoVer" },
        { &AppRegisterInfo::lastUpdateInfoTime_, "lastUpdateInfoTime" },
        { &AppRegisterInfo::lastUpdateWatermarkTime_, "lastUpdateWatermarkTime" },
        { &AppRegisterInfo::lastUpdateIconTime_, "lastUpdateIconTime" },
    };
    // Archived as 32-bit integers: their bits as a signed word.
    static constexpr Field<uint32_t> words[] = {
        { &AppRegisterInfo::appInfoFlag_, "appinfoflag" },
        { &AppRegisterInfo::appUpdateVersion_, "appupdateversion" },
        { &AppRegisterInfo::nextUpdateInfoTime_, "nextupdateinfotime" },
    };
};

std::shared_ptr<AppRegisterInfo> AppRegisterInfo::create()
{
    // Built with new because the constructor is private and make_shared could not reach it.
    return std::shared_ptr<AppRegisterInfo>(new AppRegisterInfo());
}

std::string AppRegisterInfo::description() const
{
    // An absent name or AppID prints as "(null)". For example, name "Demo" with no AppID gives "{
    // name:Demo appid:(null)}".
    return "{ name:" + appName_.value_or("(null)") + " appid:" + appID_.value_or("(null)") + "}";
}

void AppRegisterInfo::encodeWithCoder(platform::NSKeyedArchiver& coder) const
{
    for (const auto& field : AppRegisterInfoFields::texts)
        AppArchiveFields::encodeText(coder, this->*field.member, field.key);
    for (const auto& field : AppRegisterInfoFields::booleans)
        coder.encodeBool(this->*field.member, field.key);
    // Widened to 64 bits, so every 32-bit value is written unchanged. The reader rejects anything
    // outside 0 .. 2^32 - 1.
    for (const auto& field : AppRegisterInfoFields::integers)
        coder.encodeInt64(this->*field.member, field.key);
    // The cast keeps the bits, so 4294967295 is written as -1 and is read back as 4294967295 by
    // the matching cast in the decoder.
    for (const auto& field : AppRegisterInfoFields::words)
        coder.encodeInt32(static_cast<int32_t>(this->*field.member), field.key);
}

std::shared_ptr<AppRegisterInfo> AppRegisterInfo::unarchive(const std::string& data, std::size_t maxBytes)
{
    static std::once_flag registered;
    // call_once registers the builder for className a single time, even if several threads
    // unarchive at once. Registration has to happen before the unarchivedObjectOfClass call below.
    std::call_once(registered, [] {
        platform::NSKeyedUnarchiver::registerClass(className, [](platform::NSKeyedUnarchiver& coder) {
            // Fields are filled from whatever the decode calls return for their keys. Anything not
            // in the table, such as rankWeight_, keeps the default set by create().
            auto info = create();
            for (const auto& field : AppRegisterInfoFields::texts)
                (*info).*field.member = coder.decodeStringForKey(field.key);
            for (const auto& field : AppRegisterInfoFields::booleans)
                (*info).*field.member = coder.decodeBoolForKey(field.key);
            for (const auto& field : AppRegisterInfoFields::integers)
                (*info).*field.member = AppArchiveFields::decodeUInt32(coder, field.key);
            for (const auto& field : AppRegisterInfoFields::words)
                (*info).*field.member = static_cast<uint32_t>(coder.decodeInt32ForKey(field.key));
            return std::static_pointer_cast<platform::NSCoding>(info);
        });
    });
    // Only an archive whose root is of class className is accepted, and only up to maxBytes.
    return platform::NSKeyedUnarchiver::unarchivedObjectOfClass<AppRegisterInfo>(data, { className }, maxBytes);
}
