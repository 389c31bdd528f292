#pragma once

// An application's settings as Natter keeps them: its AppID, the user's openID in it, a flag
// word and whether the user added it. An archivable value (keyed archive, class "AppSettingItem");
// nothing in the application makes, archives or reads one: it is offered with the library, and
// its archive keys are part of its format.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/device/NSKeyedArchiver.h"

class AppSettingItem final : public platform::NSCoding {
public:
    static constexpr char className[] = "AppSettingItem";

    static std::shared_ptr<AppSettingItem> create();
    // An item from a keyed archive whose root is one; nothing for any other archive or one past
    // `maxBytes`.
    static std::shared_ptr<AppSettingItem> unarchive(const std::string& data, std::size_t maxBytes);

    const std::optional<std::string>& appID() const { return appID_; }
    void setAppID(std::optional<std::string> appID) { appID_ = std::move(appID); }
    const std::optional<std::string>& openID() const { return openID_; }
    void setOpenID(std::optional<std::string> openID) { openID_ = std::move(openID); }
    uint32_t flag() const { return flag_; }
    void setFlag(uint32_t flag) { flag_ = flag; }
    bool appAddedByUser() const { return appAddedByUser_; }
    void setAppAddedByUser(bool added) { appAddedByUser_ = added; }

    // NSCoding
    std::string classNameForKeyedArchiver() const override { return className; }
    void encodeWithCoder(platform::NSKeyedArchiver& coder) const override;

private:
    AppSettingItem() = default;

    std::optional<std::string> appID_;
    std::optional<std::string> openID_;
    uint32_t flag_ = 0;
    bool appAddedByUser_ = false;
};
