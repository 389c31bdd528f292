/*
 * Writes the item's four fields under fixed keys and reads them back through a decoder registered
 * once, on the first call to unarchive. The flag goes out as a 64-bit integer and must come back
 * within 0 .. 2^32 - 1, or the coder is failed.
 */
#include "natter/AppSettingItem.h"

#include <mutex>

#include "natter/AppArchiveFields.h"
#include "platform/device/NSKeyedUnarchiver.h"

std::shared_ptr<AppSettingItem> AppSettingItem::create()
{
    // Built with new because the constructor is private.
    return std::shared_ptr<AppSettingItem>(new AppSettingItem());
}

void AppSettingItem::encodeWithCoder(platform::NSKeyedArchiver& coder) const
{
    AppArchiveFields::encodeText(coder, appID_, "appID");
    AppArchiveFields::encodeText(coder, openID_, "openID");
    coder.encodeInt64(flag_, "flag");
    coder.encodeBool(appAddedByUser_, "appAddedByUser");
}

std::shared_ptr<AppSettingItem> AppSettingItem::unarchive(const std::string& data, std::size_t maxBytes)
{
    static std::once_flag registered;
    // Registration runs once per process, before the first unarchive below can look up className.
    std::call_once(registered, [] {
        platform::NSKeyedUnarchiver::registerClass(className, [](platform::NSKeyedUnarchiver& coder) {
            auto item = create();
            item->appID_ = coder.decodeStringForKey("appID");
            item->openID_ = coder.decodeStringForKey("openID");
            // An out-of-range flag, such as -1 or 2^32, fails the coder and leaves 0 here.
            item->flag_ = AppArchiveFields::decodeUInt32(coder, "flag");
            item->appAddedByUser_ = coder.decodeBoolForKey("appAddedByUser");
            return std::static_pointer_cast<platform::NSCoding>(item);
        });
    });
    return platform::NSKeyedUnarchiver::unarchivedObjectOfClass<AppSettingItem>(data, { className }, maxBytes);
}
