#include "natter/stat/STANT.h"

#include "platform/foundation/ApplicationContext.h"

namespace {

struct STANTState {
    std::optional<std::string> appKey;
    int backgrounds = 0;
};

STANTState& stantState()
{
    return *platform::ApplicationContext::current()->shared<STANTState>([] { return std::make_shared<STANTState>(); });
}

} // namespace

void STANT::startWithAppkey(const std::string& appID) { stantState().appKey = "INTOP" + appID; }

void STANT::onBackground() { ++stantState().backgrounds; }

std::optional<std::string> STANT::appKey() { return stantState().appKey; }

int STANT::backgroundCount() { return stantState().backgrounds; }
