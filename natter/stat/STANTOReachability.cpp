/*
 * Wraps the platform's Internet reachability probe; each query asks the probe afresh and answers
 * false when there is no probe.
 */
#include "natter/stat/STANTOReachability.h"

#include "platform/device/Reachability.h"

STANTOReachability::STANTOReachability(std::shared_ptr<platform::Reachability> probe)
    : probe_(std::move(probe))
{
}

std::shared_ptr<STANTOReachability> STANTOReachability::reachabilityForInternetConnection()
{
    // Each call makes a new probe and a new wrapper around it.
    return std::make_shared<STANTOReachability>(platform::Reachability::reachabilityForInternetConnection());
}

bool STANTOReachability::isReachable() const { return probe_ && probe_->isReachable(); }

bool STANTOReachability::isReachableViaWiFi() const { return probe_ && probe_->isReachableViaWiFi(); }

bool STANTOReachability::isReachableViaWWAN() const { return probe_ && probe_->isReachableViaWWAN(); }
