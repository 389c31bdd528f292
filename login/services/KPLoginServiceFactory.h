#pragma once

// Maps a command type to its request class and wire command (the table of KPLoginTLVPushOrder):
// the facade takes one new, not yet started request object per operation from here. Type 1, the
// login report, is not made by type: the engine builds its reports itself.

#include <cstdint>
#include <memory>

class KPLoginService0x0x1;
class KPLoginServiceBase;
class KPLoginSharedTLVInfo;

class KPLoginServiceFactory {
public:
    KPLoginServiceFactory() = delete;

    // A new request of the type's class with the type's command pair, or null for any type
    // outside the table, type 1 included.
    static std::shared_ptr<KPLoginServiceBase> serviceWithType(int32_t type,
        std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo);
    static std::shared_ptr<KPLoginService0x0x1> loginReportServiceWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo>
                                                                                  tlvInfo,
        int16_t cmd, int16_t subCmd);
};
