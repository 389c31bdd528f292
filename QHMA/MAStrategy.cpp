/*
 * Builds strategies from a kept strategy answer and answers the batch size for the current
 * network. loadFromAnswer starts from create's defaults and overwrites each value whose entry is a
 * text, so a partial answer keeps the defaults for the rest.
 */
#include "QHMA/MAStrategy.h"

#include "QHMA/MAUtils.h"
#include "platform/foundation/NSStringNumbers.h"

std::int32_t MAStrategy::entryValue(const std::optional<nlohmann::json>& answer, const std::string& key,
    std::int32_t fallback)
{
    if (!answer || !answer->is_object() || !answer->contains(key) || !(*answer)[key].is_string())
        return fallback;
    // A text entry is read as an integer: {"wifiSz": "50"} gives 50, while {"wifiSz": 50} keeps
    // the fallback.
    return platform::NSString::intValue((*answer)[key].get<std::string>());
}

// Plain new because the constructor is private.
std::shared_ptr<MAStrategy> MAStrategy::create() { return std::shared_ptr<MAStrategy>(new MAStrategy()); }

std::shared_ptr<MAStrategy> MAStrategy::loadFromAnswer(const std::optional<nlohmann::json>& answer)
{
    auto strategy = create();
    strategy->setSendMinLinesWifi(entryValue(answer, "wifiSz", kDefaultLines));
    strategy->setSendMinLines4G(entryValue(answer, "g4Sz", kDefaultLines));
    strategy->setSendMinLines3G(entryValue(answer, "g3Sz", kDefaultLines));
    strategy->setSendMinLines2G(entryValue(answer, "g2Sz", kDefaultLines));
    strategy->setSendMinIntervalWifi(entryValue(answer, "wifiInt", kDefaultInterval));
    strategy->setSendMinInterval4G(entryValue(answer, "g4Int", kDefaultInterval));
    strategy->setSendMinInterval3G(entryValue(answer, "g3Int", kDefaultInterval));
    strategy->setSendMinInterval2G(entryValue(answer, "g2Int", kDefaultInterval));
    const bool isObject = answer && answer->is_object();
    // Loading accepts exactly "1" as on; an answer applied while running takes any value above 0.
    if (isObject && answer->contains("ret") && (*answer)["ret"].is_string())
        strategy->setIsSendEnabled((*answer)["ret"].get<std::string>() == "1");
    // Without a text "v" the version stays "0.0".
    if (isObject && answer->contains("v") && (*answer)["v"].is_string())
        strategy->setStrategyVersion((*answer)["v"].get<std::string>());
    return strategy;
}

std::int32_t MAStrategy::getMinLinesByNetwork() const { return minLinesForNetworkType(MAUtils::getNetWorkType()); }

std::int32_t MAStrategy::minLinesForNetworkType(const std::string& networkType) const
{
    // Matches the texts of MAUtils::networkTypeText; its "" for no network falls to the default
    // 20.
    if (networkType == "WIFI")
        return sendMinLinesWifi_;
    if (networkType == "4G")
        return sendMinLines4G_;
    if (networkType == "3G")
        return sendMinLines3G_;
    if (networkType == "2G")
        return sendMinLines2G_;
    return kDefaultLines;
}

std::string MAStrategy::strategyVersion() const
{
    // The version is the one non-atomic value, so both its read and its write take the lock.
    std::lock_guard lock(mutex_);
    return strategyVersion_;
}

void MAStrategy::setStrategyVersion(std::string version)
{
    std::lock_guard lock(mutex_);
    strategyVersion_ = std::move(version);
}
