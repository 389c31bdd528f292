#pragma once

// The phone's model as a person reads it: the hardware model identifier ("iPhone6,2") turned into
// the display name the crash report carries ("iPhone 5s (A1457/A1518/A1528/A1530)"). A model the
// table does not know (a newer one) is named by its identifier unchanged.
//
// Stateless; any thread.

#include <string>
#include <string_view>

class DeviceType {
public:
    DeviceType() = delete;

    // +[DeviceType getCurrentDeviceModel]
    static std::string getCurrentDeviceModel();
    // The display name of a model identifier.
    static std::string displayNameForMachine(std::string_view machine);
};
