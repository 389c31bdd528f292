/*
 * Builds a new, unstarted request object for a service type. The wire command pair comes from the
 * push-order table, and the class comes from a table of makers here. Both must know the type, or
 * the result is null. The login report is built through its own function with a command pair the
 * caller chooses.
 */
#include "login/services/KPLoginServiceFactory.h"

#include "login/codec/tlv/KPLoginTLVPushOrder.h"
#include "login/services/phone/KPLoginService0x4x1.h"
#include "login/services/phone/KPLoginService0x4x2.h"
#include "login/services/phone/KPLoginService0x4x3.h"
#include "login/services/phone/KPLoginService0x4x4.h"
#include "login/services/phone/KPLoginService0x4x5.h"
#include "login/services/phone/KPLoginService0x4x6.h"
#include "login/services/phone/KPLoginService0x4x7.h"
#include "login/services/phone/KPLoginService0x4x8.h"
#include "login/services/qrcode/KPLoginService0x7x3.h"
#include "login/services/qrcode/KPLoginService0x7x4.h"
#include "login/services/qrcode/KPLoginService0x7x6.h"
#include "login/services/report/KPLoginService0x0x1.h"
#include "login/services/report/KPLoginService0x0x2.h"
#include "login/services/social/KPLoginService0x5x1.h"
#include "login/services/social/KPLoginService0x5x4.h"
#include "login/services/social/KPLoginService0x5x7.h"
#include "login/services/social/KPLoginService0x5x8.h"
#include "login/services/social/KPLoginService0x5x9.h"
#include "login/services/ticket/KPLoginService0x2x4.h"
#include "login/services/ticket/KPLoginService0x2x5.h"
#include "login/services/ticket/KPLoginService0x2x6.h"
#include "login/services/ticket/KPLoginService0x2x7.h"
#include "login/services/ticket/KPLoginService0x2x8.h"
#include "login/services/ticket/KPLoginService0x2x9.h"
#include "login/services/ticket/KPLoginService0x2xc.h"
#include "login/services/ticket/KPLoginService0x3x2.h"
#include "login/services/ticket/KPLoginService0x3x3.h"

namespace {

// Wraps each command class's three-argument initWithTLVInfo in one function-pointer type, so a
// single table can hold makers for every class.
template <class Command>
std::shared_ptr<KPLoginServiceBase> makeFactoryCommand(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo, int16_t cmd,
    int16_t subCmd)
{
    return Command::initWithTLVInfo(std::move(tlvInfo), cmd, subCmd);
}

} // namespace

std::shared_ptr<KPLoginServiceBase> KPLoginServiceFactory::serviceWithType(int32_t type,
    std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo)
{
    // The pair is looked up first: a type the push-order table lacks yields null before the class
    // table is searched, even when a class exists for it.
    const KPLoginTLVPushOrder::Command* command = KPLoginTLVPushOrder::commandForServiceType(type);
    if (!command)
        return nullptr;
    const int16_t main = command->mainCmd;
    const int16_t sub = command->subCmd;
    using Maker = std::shared_ptr<KPLoginServiceBase> (*)(std::shared_ptr<KPLoginSharedTLVInfo>, int16_t, int16_t);
    // Built once as a constant array and searched in order, so if a type appeared twice the first
    // class would win; type 1 has no entry.
    static constexpr struct {
        int32_t type;
        Maker make;
    } makers[] = {
        { KPLoginService0x0x2::kServiceType, makeFactoryCommand<KPLoginService0x0x2> },
        { KPLoginService0x2x4::kServiceType, makeFactoryCommand<KPLoginService0x2x4> },
        { KPLoginService0x2x5::kServiceType, makeFactoryCommand<KPLoginService0x2x5> },
        { KPLoginService0x2x6::kServiceType, makeFactoryCommand<KPLoginService0x2x6> },
        { KPLoginService0x2x7::kServiceType, makeFactoryCommand<KPLoginService0x2x7> },
        { KPLoginService0x2x8::kServiceType, makeFactoryCommand<KPLoginService0x2x8> },
        { KPLoginService0x2x9::kServiceType, makeFactoryCommand<KPLoginService0x2x9> },
        { KPLoginService0x2xc::kServiceType, makeFactoryCommand<KPLoginService0x2xc> },
        { KPLoginService0x3x2::kServiceType, makeFactoryCommand<KPLoginService0x3x2> },
        { KPLoginService0x3x3::kServiceType, makeFactoryCommand<KPLoginService0x3x3> },
        { KPLoginService0x4x1::kServiceType, makeFactoryCommand<KPLoginService0x4x1> },
        { KPLoginService0x4x2::kServiceType, makeFactoryCommand<KPLoginService0x4x2> },
        { KPLoginService0x4x3::kServiceType, makeFactoryCommand<KPLoginService0x4x3> },
        { KPLoginService0x4x4::kServiceType, makeFactoryCommand<KPLoginService0x4x4> },
        { KPLoginService0x4x5::kServiceType, makeFactoryCommand<KPLoginService0x4x5> },
        { KPLoginService0x4x6::kServiceType, makeFactoryCommand<KPLoginService0x4x6> },
        { KPLoginService0x4x7::kServiceType, makeFactoryCommand<KPLoginService0x4x7> },
        { KPLoginService0x4x8::kServiceType, makeFactoryCommand<KPLoginService0x4x8> },
        { KPLoginService0x5x1::kServiceType, makeFactoryCommand<KPLoginService0x5x1> },
        { KPLoginService0x5x4::kServiceType, makeFactoryCommand<KPLoginService0x5x4> },
        { KPLoginService0x5x7::kServiceType, makeFactoryCommand<KPLoginService0x5x7> },
        { KPLoginService0x5x8::kServiceType, makeFactoryCommand<KPLoginService0x5x8> },
        { KPLoginService0x5x9::kServiceType, makeFactoryCommand<KPLoginService0x5x9> },
        { KPLoginService0x7x3::kServiceType, makeFactoryCommand<KPLoginService0x7x3> },
        { KPLoginService0x7x4::kServiceType, makeFactoryCommand<KPLoginService0x7x4> },
        { KPLoginService0x7x6::kServiceType, makeFactoryCommand<KPLoginService0x7x6> },
    };
    // This is a linear scan of the 26 entries. The state pointer is moved only into the maker that
    // matches, and main and sub come from the push-order entry, not from the class.
    for (const auto& entry : makers) {
        if (entry.type == type)
            return entry.make(std::move(tlvInfo), main, sub);
    }
    // Reached by a type that the push-order table knows but this table lacks, such as type 1.
    return nullptr;
}

// The report's command pair is given by the caller rather than looked up, so it can carry the pair
// of the exchange being reported, as the base's report path does with its own mainCmd and subCmd.
std::shared_ptr<KPLoginService0x0x1> KPLoginServiceFactory::
    loginReportServiceWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo, int16_t cmd, int16_t subCmd)
{
    return KPLoginService0x0x1::initWithTLVInfo(std::move(tlvInfo), cmd, subCmd);
}
