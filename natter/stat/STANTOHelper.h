#pragma once

// The statistics module's toolbox and the keeper of the two records every event needs: the
// device environment, collected once when the helper is made, and the user record, loaded from
// the store on first use and kept to the user-type rule on every read. One helper per application
// process. It also gives the upload's byte tools (RC4 in place under the module's key, gzip), the
// device values events carry (MAC text, Wi-Fi description, JSON text), the module's enable flag
// and the company pasteboard's "xgDeviceToken".
//
// Threads: any. `getUser` runs one call at a time under the helper's lock, but never waits for the
// store's queue while holding it (the queue may be serialising an event that needs the record):
// the record is loaded with the lock released, and the first record that arrives is kept.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "natter/stat/STANTOEnv.h"
#include "natter/stat/STANTOUser.h"

class STANTOHelper {
public:
    // The module's RC4 key: the 32 ASCII bytes of this text, not its hexadecimal value.
    static constexpr char kRC4Key[] = "5d1e8f03a2c74b96e0f1d2c3b4a59687";

    static std::shared_ptr<STANTOHelper> getInstance();

    STANTOHelper(const STANTOHelper&) = delete;
    STANTOHelper& operator=(const STANTOHelper&) = delete;

    const STANTOEnv& getEnv() const { return env_; }
    // The user record after the user-type rule; nothing while it cannot be loaded.
    std::optional<STANTOUser> getUser();

    // RC4 of the bytes in place; the same call deciphers.
    static void ChiperRC4(std::string& data);
    // 0 with the gzip stream in `out`; -1 for empty input, no place or a failed compressor, with
    // `out` untouched.
    static int GZip(const std::string& data, std::string* Out);
    // 0 with the inflated bytes (gzip or zlib framing) in `out`; -1 otherwise.
    static int GUnzip(const std::string& data, std::string* Out);
    // "%02X:…" of "en0", or the text of the failure.
    static std::string getMacAddress();
    static bool isWiFiAvailable();
    // {"ss": network name, "bs": base station} as JSON text, "Not Found" for what is unknown.
    std::string fetchSSIDInfo() const;
    bool checkSTANTOEnable() const;
    std::string getMid() const;
    void saveMid(const std::string& mid) const;
    // Compact UTF-8 JSON; "" (and the always-written "error json format") when it cannot be written.
    static std::string getJson(const nlohmann::json& object);

    bool STANTOEnableFlag() const { return enableFlag_; }
    void setSTANTOEnableFlag(bool flag) { enableFlag_ = flag; }

private:
    STANTOHelper();

    const STANTOEnv env_;
    std::mutex userMutex_;
    std::optional<STANTOUser> user_;
    std::atomic<bool> enableFlag_ { false };
};

// Collects the device environment.
STANTOEnv stantoBuildEnv();
