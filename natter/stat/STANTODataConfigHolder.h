#pragma once

// The online configuration of the statistics module: the module configuration (type 1) and the
// application's configuration (type 2) in force. Made once per application process by the
// module's start (`initSingleton`), which applies the stored configurations; a reply that brings
// a higher version replaces one, applies it and has the store keep it.
//
// Type 1 steers the module: "rs" the report strategy (1 or more), "__HIBERNATE__" a module
// version from which statistics are off, "__STANTO_KILL__" {"sv", "md", "av"} the module's
// enable flag off for a matching module version, device model or application version. Nothing
// switches either back on during the process, so an order lasts as long as the stored
// configuration that carries it.
//
// Threads: stored configurations are applied on the starting thread, replies on the upload
// queue; `setConfig` and `updateConfig` run one at a time under the holder's lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "natter/stat/STANTODataConfig.h"

class STANTODataConfigHolder {
public:
    // The first call makes the holder with `block`; later calls answer it and ignore the block.
    static std::shared_ptr<STANTODataConfigHolder> initSingleton(const std::function<void()>& block);
    // Nothing before the first `initSingleton`.
    static std::shared_ptr<STANTODataConfigHolder> getInstance();

    STANTODataConfigHolder(const STANTODataConfigHolder&) = delete;
    STANTODataConfigHolder& operator=(const STANTODataConfigHolder&) = delete;

    void setConfig(const STANTODataConfig& config);
    std::optional<STANTODataConfig> getConfig(std::uint32_t type) const;
    void updateConfig(const nlohmann::json& dictionary, std::uint32_t Type);
    void updateOnlineConfig(const nlohmann::json& reply);
    // Sets "cfg" to {"1": {"v": …} or {}, "2": {"v": …} or {}}.
    void encode(nlohmann::json& dictionary) const;
    std::optional<nlohmann::json> getAppProperty(const std::string& key) const;

    std::optional<STANTODataConfig> sdkCfg() const { return getConfig(1); }
    std::optional<STANTODataConfig> appCfg() const { return getConfig(2); }
    nlohmann::json appProperties() const;

    // The statistics database through the store's own opening, deletion and closing.
    void getDB();
    void deleteDB();
    void closeDB();

private:
    STANTODataConfigHolder() = default;
    void initWithBlock(const std::function<void()>& block);
    void applyModuleConfig(const nlohmann::json& content);

    mutable std::recursive_mutex mutex_;
    std::optional<STANTODataConfig> sdkCfg_;
    std::optional<STANTODataConfig> appCfg_;
    nlohmann::json appProperties_ = nlohmann::json::object();
};
