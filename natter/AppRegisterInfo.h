/*
 * Each field is a plain member with a getter and a setter. encodeWithCoder and unarchive do not
 * list the fields themselves; they go through the table in AppRegisterInfoFields, which is a
 * friend so it can point at the private members. Instances come only from create() or unarchive(),
 * and both hand back a shared_ptr. An archived field needs both a member here and a row in that
 * table; a member without a row is neither written nor read.
 */
#pragma once

// An application's registration as Natter keeps it: names and descriptions in three languages,
// addresses of its install page, icon, watermark and download, update flags and times. An
// archivable value (keyed archive, class "AppRegisterInfo"); nothing in the application makes,
// archives or reads one: it is offered with the library, and its archive keys are part of its
// format. `rankWeight` is not archived. Every field starts empty, zero or false.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/device/NSKeyedArchiver.h"

class AppRegisterInfo final : public platform::NSCoding {
public:
    // The name registered with the unarchiver and returned by classNameForKeyedArchiver. unarchive
    // accepts only an archive whose root carries this name.
    static constexpr char className[] = "AppRegisterInfo";

    // The only public way to get an empty registration. The constructor is private, so it cannot
    // be made on the stack or with make_shared.
    static std::shared_ptr<AppRegisterInfo> create();
    // A registration from a keyed archive whose root is one; nothing for any other archive or one
    // past `maxBytes`.
    static std::shared_ptr<AppRegisterInfo> unarchive(const std::string& data, std::size_t maxBytes);

    // "{ name:<appName> appid:<appID>}"
    std::string description() const;

    // Setters take their value by copy and move it in. Nothing checks a text's form, so any text,
    // or none, is kept and archived as it stands.
    const std::optional<std::string>& appID() const { return appID_; }
    void setAppID(std::optional<std::string> value) { appID_ = std::move(value); }
    const std::optional<std::string>& appIdentifier() const { return appIdentifier_; }
    void setAppIdentifier(std::optional<std::string> value) { appIdentifier_ = std::move(value); }
    const std::optional<std::string>& appName() const { return appName_; }
    void setAppName(std::optional<std::string> value) { appName_ = std::move(value); }
    const std::optional<std::string>& appName4ZhTw() const { return appName4ZhTw_; }
    void setAppName4ZhTw(std::optional<std::string> value) { appName4ZhTw_ = std::move(value); }
    const std::optional<std::string>& appName4EnUs() const { return appName4EnUs_; }
    void setAppName4EnUs(std::optional<std::string> value) { appName4EnUs_ = std::move(value); }
    const std::optional<std::string>& appDescription() const { return appDescription_; }
    void setAppDescription(std::optional<std::string> value) { appDescription_ = std::move(value); }
    const std::optional<std::string>& appDescription4EnUs() const { return appDescription4EnUs_; }
    void setAppDescription4EnUs(std::optional<std::string> value) { appDescription4EnUs_ = std::move(value); }
    const std::optional<std::string>& appDescription4ZhTw() const { return appDescription4ZhTw_; }
    void setAppDescription4ZhTw(std::optional<std::string> value) { appDescription4ZhTw_ = std::move(value); }
    const std::optional<std::string>& appInstallUrl() const { return appInstallUrl_; }
    void setAppInstallUrl(std::optional<std::string> value) { appInstallUrl_ = std::move(value); }
    const std::optional<std::string>& appIconUrl() const { return appIconUrl_; }
    void setAppIconUrl(std::optional<std::string> value) { appIconUrl_ = std::move(value); }
    const std::optional<std::string>& appWatermarkUrl() const { return appWatermarkUrl_; }
    void setAppWatermarkUrl(std::optional<std::string> value) { appWatermarkUrl_ = std::move(value); }
    const std::optional<std::string>& appTypeList() const { return appTypeList_; }
    void setAppTypeList(std::optional<std::string> value) { appTypeList_ = std::move(value); }
    const std::optional<std::string>& appDevInfo() const { return appDevInfo_; }
    void setAppDevInfo(std::optional<std::string> value) { appDevInfo_ = std::move(value); }
    const std::optional<std::string>& appDownloadUrl() const { return appDownloadUrl_; }
    void setAppDownloadUrl(std::optional<std::string> value) { appDownloadUrl_ = std::move(value); }
    const std::optional<std::string>& appDownloadUrlMD5() const { return appDownloadUrlMD5_; }
    void setAppDownloadUrlMD5(std::optional<std::string> value) { appDownloadUrlMD5_ = std::move(value); }
    // These flags are only stored, archived and read back. Nothing in this class reads or changes
    // them on its own.
    bool appAddedByUser() const { return appAddedByUser_; }
    void setAppAddedByUser(bool value) { appAddedByUser_ = value; }
    bool needUpdateInfo() const { return needUpdateInfo_; }
    void setNeedUpdateInfo(bool value) { needUpdateInfo_ = value; }
    bool needUpdateIcon() const { return needUpdateIcon_; }
    void setNeedUpdateIcon(bool value) { needUpdateIcon_ = value; }
    bool needUpdateWatermark() const { return needUpdateWatermark_; }
    void setNeedUpdateWatermark(bool value) { needUpdateWatermark_ = value; }
    bool appCanShowNew() const { return appCanShowNew_; }
    void setAppCanShowNew(bool value) { appCanShowNew_ = value; }
    bool isNewApp() const { return isNewApp_; }
    void setIsNewApp(bool value) { isNewApp_ = value; }
    // The version and the three update times are archived as 64-bit integers. Reading one back
    // fails the whole archive if it lies outside 0 .. 2^32 - 1.
    uint32_t appInfoVer() const { return appInfoVer_; }
    void setAppInfoVer(uint32_t value) { appInfoVer_ = value; }
    uint32_t lastUpdateInfoTime() const { return lastUpdateInfoTime_; }
    void setLastUpdateInfoTime(uint32_t value) { lastUpdateInfoTime_ = value; }
    uint32_t lastUpdateWatermarkTime() const { return lastUpdateWatermarkTime_; }
    void setLastUpdateWatermarkTime(uint32_t value) { lastUpdateWatermarkTime_ = value; }
    uint32_t lastUpdateIconTime() const { return lastUpdateIconTime_; }
    void setLastUpdateIconTime(uint32_t value) { lastUpdateIconTime_ = value; }
    // The flag word, the update version and the next update time are archived as signed 32-bit
    // words. Their full unsigned range survives a round trip bit for bit.
    uint32_t appInfoFlag() const { return appInfoFlag_; }
    void setAppInfoFlag(uint32_t value) { appInfoFlag_ = value; }
    uint32_t appUpdateVersion() const { return appUpdateVersion_; }
    void setAppUpdateVersion(uint32_t value) { appUpdateVersion_ = value; }
    uint32_t nextUpdateInfoTime() const { return nextUpdateInfoTime_; }
    void setNextUpdateInfoTime(uint32_t value) { nextUpdateInfoTime_ = value; }
    // Set and read only in memory.
    uint32_t rankWeight() const { return rankWeight_; }
    void setRankWeight(uint32_t value) { rankWeight_ = value; }

    // NSCoding
    std::string classNameForKeyedArchiver() const override { return className; }
    void encodeWithCoder(platform::NSKeyedArchiver& coder) const override;

private:
    // Private, so instances only come from create() and unarchive(), always as a shared_ptr.
    AppRegisterInfo() = default;
    // Lets the field table in AppRegisterInfo.cpp take pointers to the private members below.
    friend struct AppRegisterInfoFields;

    std::optional<std::string> appID_;
    std::optional<std::string> appIdentifier_;
    std::optional<std::string> appName_;
    std::optional<std::string> appName4ZhTw_;
    std::optional<std::string> appName4EnUs_;
    // Archived under the key "description", not "appDescription"; the two variants below use
    // "description4EnUs" and "description4ZhTw".
    std::optional<std::string> appDescription_;
    std::optional<std::string> appDescription4EnUs_;
    std::optional<std::string> appDescription4ZhTw_;
    // Archived under the key "appurl".
    std::optional<std::string> appInstallUrl_;
    std::optional<std::string> appIconUrl_;
    std::optional<std::string> appWatermarkUrl_;
    std::optional<std::string> appTypeList_;
    std::optional<std::string> appDevInfo_;
    std::optional<std::string> appDownloadUrl_;
    std::optional<std::string> appDownloadUrlMD5_;
    // Archived under the key "added".
    bool appAddedByUser_ = false;
    bool needUpdateInfo_ = false;
    bool needUpdateIcon_ = false;
    // Archived under "needUpdateWaterMark", with a capital M, unlike this member's name.
    bool needUpdateWatermark_ = false;
    bool appCanShowNew_ = false;
    bool isNewApp_ = false;
    // This and the next three go out as 64-bit integers. Reading back a value such as -1 or
    // 4294967296 fails the archive.
    uint32_t appInfoVer_ = 0;
    uint32_t lastUpdateInfoTime_ = 0;
    uint32_t lastUpdateWatermarkTime_ = 0;
    uint32_t lastUpdateIconTime_ = 0;
    // This and the next two go out as signed 32-bit words. 3000000000 is stored as -1294967296 and
    // comes back as 3000000000.
    uint32_t appInfoFlag_ = 0;
    uint32_t appUpdateVersion_ = 0;
    uint32_t nextUpdateInfoTime_ = 0;
    // Never archived, so a registration read from an archive holds 0 here, whatever it held when
    // it was written.
    uint32_t rankWeight_ = 0;
};
