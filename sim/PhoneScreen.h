#pragma once

// What the phone shows, as the simulator serves it: the front application's windows (through
// ScreenDescriber), the status bar, the keyboard, the alert or action sheet on screen and the
// home screen's applications; and the pixels of any image the description names. Owns the id maps
// that keep view and image ids stable, so the actions (PhoneActions) can find a view by its id.
//
// Main thread only.

#include "sim/ScreenDescriber.h"
#include "sim/WeakIdMap.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class NSBundle;
class SimulatedPhone;
class UIImage;
class UIView;
class UIWindow;
} // namespace platform

namespace sim {

struct ImageBytes {
    std::string contentType;
    std::string bytes;
};

class PhoneScreen {
public:
    PhoneScreen(std::shared_ptr<platform::SimulatedPhone> phone, std::string mainApplication);
    PhoneScreen(const PhoneScreen&) = delete;
    PhoneScreen& operator=(const PhoneScreen&) = delete;

    const std::shared_ptr<platform::SimulatedPhone>& phone() const { return phone_; }
    const std::string& mainApplication() const { return mainApplication_; }

    nlohmann::json describe();

    // The front application's visible windows, back to front (empty on the home screen).
    std::vector<std::shared_ptr<platform::UIWindow>> windows() const;
    std::shared_ptr<platform::UIView> viewWithId(std::uint64_t id) const { return views_.objectFor(id); }
    std::optional<ImageBytes> imageWithId(std::uint64_t id) const;

private:
    nlohmann::json describeApplication() const;
    nlohmann::json describeStatusBar() const;
    nlohmann::json describeKeyboard() const;
    nlohmann::json describeAlert() const;
    nlohmann::json describeHome();
    // The icon the home screen shows for an application: the largest of its bundle's icon files,
    // kept for the next description; none when it has no readable one.
    std::shared_ptr<const platform::UIImage> homeIcon(const platform::NSBundle& bundle);

    std::shared_ptr<platform::SimulatedPhone> phone_;
    std::string mainApplication_;
    WeakIdMap<platform::UIView> views_;
    WeakIdMap<const platform::UIImage> images_;
    std::map<std::string, std::shared_ptr<const platform::UIImage>> homeIcons_;
    ScreenDescriber describer_;
};

} // namespace sim
