#include "sim/PhoneScreen.h"

#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"
#include "platform/device/PNGImageCodec.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace sim {

namespace {

nlohmann::json rectArray(const platform::CGRect& rect)
{
    return { rect.origin.x, rect.origin.y, rect.size.width, rect.size.height };
}

const char* stateName(platform::UIApplicationState state)
{
    switch (state) {
    case platform::UIApplicationStateActive:
        return "active";
    case platform::UIApplicationStateInactive:
        return "inactive";
    case platform::UIApplicationStateBackground:
        return "background";
    }
    return "inactive";
}

// The clock in the status bar, in the phone's own time zone (its device facts), never the zone of
// the machine the simulator runs on: the lists beside it write their times in the phone's zone.
std::string clockText()
{
    platform::NSDateFormatter formatter;
    formatter.setDateFormat("HH:mm");
    return formatter.stringFromDate(platform::NSDate::date());
}

std::vector<std::string> buttonTitles(long count, const std::function<std::optional<std::string>(long)>& title)
{
    std::vector<std::string> titles;
    for (long i = 0; i < count; ++i)
        titles.push_back(title(i).value_or(""));
    return titles;
}

std::optional<std::string> readFileIfPresent(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string contentTypeOf(const std::string& bytes)
{
    if (platform::PNGImageCodec::hasPNGSignature(bytes))
        return "image/png";
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF
        && static_cast<unsigned char>(bytes[1]) == 0xD8)
        return "image/jpeg";
    return "application/octet-stream";
}

// What the status bar shows of the network: "wifi", the cellular generation, or "offline".
std::string networkName(const platform::NetworkState& state)
{
    if (state.wifiConnected)
        return "wifi";
    if (!state.cellularConnected)
        return "offline";
    const auto& technology = state.radioAccessTechnology;
    if (technology == platform::CTRadioAccessTechnologyLTE)
        return "4G";
    if (technology == platform::CTRadioAccessTechnologyEdge || technology == platform::CTRadioAccessTechnologyGPRS
        || technology == platform::CTRadioAccessTechnologyCDMA1x)
        return "2G";
    return "3G";
}

} // namespace

PhoneScreen::PhoneScreen(std::shared_ptr<platform::SimulatedPhone> phone, std::string mainApplication)
    : phone_(std::move(phone))
    , mainApplication_(std::move(mainApplication))
    , describer_(views_, images_)
{
}

std::vector<std::shared_ptr<platform::UIWindow>> PhoneScreen::windows() const
{
    auto front = phone_->frontApplication();
    if (!front)
        return {};
    auto windows = front->windows();
    if (windows.empty())
        if (auto key = front->keyWindow())
            windows.push_back(key);
    return windows;
}

nlohmann::json PhoneScreen::describe()
{
    nlohmann::json screen;
    screen["size"] = { 320, 568 };
    screen["application"] = describeApplication();
    screen["statusBar"] = describeStatusBar();
    nlohmann::json windows = nlohmann::json::array();
    for (const auto& window : this->windows())
        if (auto node = describer_.describeWindow(window); !node.is_null() && !node.empty())
            windows.push_back(std::move(node));
    screen["windows"] = std::move(windows);
    screen["root"] = screen["windows"].empty() ? nlohmann::json(nullptr) : screen["windows"].back();
    screen["keyboard"] = describeKeyboard();
    const auto alert = describeAlert();
    screen["alert"] = alert.value("kind", "") == "alert" ? alert : nlohmann::json(nullptr);
    screen["actionSheet"] = alert.value("kind", "") == "actionSheet" ? alert : nlohmann::json(nullptr);
    screen["home"] = describeHome();
    return screen;
}

nlohmann::json PhoneScreen::describeApplication() const
{
    const auto front = phone_->frontApplicationIdentifier();
    const auto running = phone_->application(mainApplication_);
    nlohmann::json application = { { "bundleIdentifier", mainApplication_ },
        { "state", running ? stateName(running->applicationState()) : "notRunning" },
        { "front", front ? nlohmann::json(*front) : nlohmann::json(nullptr) } };
    if (running)
        application["badge"] = running->applicationIconBadgeNumber();
    return application;
}

nlohmann::json PhoneScreen::describeStatusBar() const
{
    auto front = phone_->frontApplication();
    nlohmann::json bar = { { "hidden", front && front->isStatusBarHidden() },
        { "style", front && front->shownStatusBarStyle() == platform::UIStatusBarStyleLightContent ? "light" : "dark" },
        { "networkActivity", front && front->isNetworkActivityIndicatorVisible() }, { "time", clockText() } };
    bar["network"] = networkName(phone_->device()->network().state());
    return bar;
}

nlohmann::json PhoneScreen::describeKeyboard() const
{
    for (const auto& window : windows())
        if (window->isKeyboardShown())
            return { { "frame", rectArray(window->keyboardFrame()) } };
    return nullptr;
}

nlohmann::json PhoneScreen::describeAlert() const
{
    if (!phone_->frontApplication())
        return nlohmann::json::object();
    if (auto alert = platform::UIAlertView::visibleAlert()) {
        return { { "kind", "alert" }, { "title", alert->title() ? nlohmann::json(*alert->title()) : nullptr },
            { "message", alert->message() ? nlohmann::json(*alert->message()) : nullptr },
            { "buttons",
                buttonTitles(alert->numberOfButtons(), [&](long i) { return alert->buttonTitleAtIndex(i); }) } };
    }
    if (auto sheets = platform::UIActionSheet::visibleSheets(); !sheets.empty()) {
        const auto& sheet = sheets.back();
        return { { "kind", "actionSheet" }, { "title", sheet->title() ? nlohmann::json(*sheet->title()) : nullptr },
            { "message", nullptr }, { "buttons", buttonTitles(sheet->numberOfButtons(), [&](long i) {
                                         return sheet->buttonTitleAtIndex(i);
                                     }) } };
    }
    return nlohmann::json::object();
}

std::shared_ptr<const platform::UIImage> PhoneScreen::homeIcon(const platform::NSBundle& bundle)
{
    const auto& info = bundle.infoDictionary();
    if (bundle.bundlePath().empty() || !info.contains("CFBundleIconFiles") || !info["CFBundleIconFiles"].is_array())
        return nullptr;
    std::string chosen;
    for (const auto& file : info["CFBundleIconFiles"]) {
        if (!file.is_string())
            continue;
        const auto name = file.get<std::string>();
        // The phone's screen has two pixels to a point: the "@2x" file is the one it shows.
        if (chosen.empty() || name.find("@2x") != std::string::npos)
            chosen = name;
    }
    if (chosen.empty() || chosen.find('/') != std::string::npos)
        return nullptr;
    const auto path = (bundle.bundlePath() / chosen).string();
    auto& icon = homeIcons_[path];
    if (!icon)
        icon = platform::UIImage::imageWithContentsOfFile(path);
    return icon;
}

nlohmann::json PhoneScreen::describeHome()
{
    nlohmann::json applications = nlohmann::json::array();
    for (const auto& identifier : phone_->installedApplications()) {
        const auto bundle = phone_->applicationBundle(identifier);
        std::string name = identifier;
        if (bundle) {
            const auto& info = bundle->infoDictionary();
            if (info.contains("CFBundleDisplayName") && info["CFBundleDisplayName"].is_string())
                name = info["CFBundleDisplayName"].get<std::string>();
        }
        const auto running = phone_->application(identifier);
        nlohmann::json application = { { "bundleIdentifier", identifier }, { "displayName", name },
            { "badge", running ? running->applicationIconBadgeNumber() : 0 } };
        if (const auto icon = bundle ? homeIcon(*bundle) : nullptr)
            application["icon"] = "/api/image/" + std::to_string(images_.idFor(icon));
        applications.push_back(std::move(application));
    }
    return applications;
}

std::optional<ImageBytes> PhoneScreen::imageWithId(std::uint64_t id) const
{
    const auto image = images_.objectFor(id);
    if (!image)
        return std::nullopt;
    if (!image->data().empty())
        return ImageBytes { contentTypeOf(image->data()), image->data() };
    if (!image->filePath().empty()) {
        auto bytes = readFileIfPresent(image->filePath());
        if (!bytes)
            return std::nullopt;
        return ImageBytes { contentTypeOf(*bytes), std::move(*bytes) };
    }
    auto encoded = platform::PNGImageCodec::encode(image->bitmap());
    if (!encoded.hasValue())
        return std::nullopt;
    return ImageBytes { "image/png", encoded.value() };
}

} // namespace sim
