// The requests Natter starts itself, from a registered application's page: it leaves a record
// under the application's AppID (in the conversation "conv-1001") and opens
// "<AppID>://platformId=natter"; "打开应用" opens "<AppID>://" with no record.

#include "counterparts/natter/NatterDelegate.h"

#include "counterparts/natter/NatterScreens.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/uikit/UINavigationController.h"

namespace counterparts::natter {

using namespace platform;

namespace {

constexpr char conversation[] = "conv-1001";

// The record of one of Natter's own requests, and the file data that travels with it.
struct OwnRequest {
    const char* name;
    std::optional<nlohmann::json> record;
    std::optional<std::string> fileData;
};

nlohmann::json commonFields(const char* command)
{
    return { { "command", command }, { "returnFromApp", "0" }, { "result", "1" }, { "sdkver", sdkVersion },
        { "account", conversation }, { "openID", "oid-1001" }, { "language", "zh_CN" }, { "country", "CN" } };
}

OwnRequest ownRequest(const std::string& name)
{
    if (name == "获取内容")
        return { "获取内容", commonFields("2000"), std::nullopt };
    if (name == "在应用中打开") {
        auto record = commonFields("1010");
        record["title"] = "纳特消息";
        record["description"] = "在应用中打开";
        record["objectType"] = "7";
        record["mediaUrl"] = "natterdemo://item/1";
        record["extInfo"] = "{\"id\":1}";
        std::string file;
        for (int i = 0; i < 16; ++i)
            file.push_back(static_cast<char>(i * 17));
        return { "在应用中打开", record, file };
    }
    if (name == "启动应用") {
        auto record = commonFields("2040");
        record["messageExt"] = "ext-1";
        record["messageAction"] = "action-1";
        return { "启动应用", record, std::nullopt };
    }
    return { "打开应用", std::nullopt, std::nullopt };
}

} // namespace

void NatterDelegate::showApplication(const std::string& appID)
{
    const auto registered = registeredApplications();
    const auto entry = registered && registered->contains(appID) ? (*registered)[appID] : nlohmann::json::object();
    auto page = pushPage(recordText(entry, "appName").value_or(appID));
    addRegisteredHeader(*page, appID);
    page->addText("AppID：" + appID);
    for (const char* name : { "获取内容", "在应用中打开", "启动应用", "打开应用" })
        page->addButton(name,
            platform::bindWeak(weak_from_this(),
                [appID, name = std::string(name)](NatterDelegate& self) { self.sendOwnRequest(appID, name); }));
    page->addButton("返回", platform::bindWeak(weak_from_this(), [](NatterDelegate& self) {
        self.navigation_->popToRootViewControllerAnimated(false);
    }));
}

void NatterDelegate::sendOwnRequest(const std::string& appID, const std::string& name)
{
    const auto request = ownRequest(name);
    std::string address = appID + "://";
    nlohmann::json logged = nullptr;
    if (request.record) {
        leaveRecord(appID, *request.record, transport_, request.fileData);
        auto view = viewOf(*request.record);
        if (request.fileData)
            view["fileData"] = { { "base64", base64(*request.fileData) } };
        logged = view;
        address += "platformId=natter";
    }
    log_->requests.push_back(
        { { "appID", appID }, { "name", name }, { "record", logged }, { "url", address }, { "atMs", nowMs() } });
    navigation_->popToRootViewControllerAnimated(false);
    openApplication(address);
}

} // namespace counterparts::natter
