#pragma once

// An older, self-contained request runner, kept as designed and used by no screen (the screens
// use VcNetManager). It sends one request descriptor with its own HTTP session manager, judges
// the reply by its own success rule — `code` must be the text "1"; the number 1 is a failure —
// and reports through the display descriptor: `finishBlock` with the decoded reply, or
// `failBlock` with the fixed error ("ServerReturnErrorDomain", -1, "服务器处理问题") after an
// optional alert with the failure text. The descriptor's indicator spins while the request runs.
//
// Each request's session manager is held by its own blocks until the request has ended, when it
// is invalidated; the runner itself keeps nothing. Main thread.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Common/net/HVKNetShowSetup.h"
#include "Common/net/HVKRequestSetup.h"

class HVKNetManager {
public:
    static std::shared_ptr<HVKNetManager> create();
    ~HVKNetManager();

    HVKNetManager(const HVKNetManager&) = delete;
    HVKNetManager& operator=(const HVKNetManager&) = delete;

    void startWithNetSetup(const std::shared_ptr<HVKRequestSetup>& netSetup,
        const std::shared_ptr<HVKNetShowSetup>& showSetup);
    // What a batch should do is not settled; this does nothing.
    void batchRequestWithSetups(const std::vector<std::shared_ptr<HVKRequestSetup>>& setups,
        const std::function<void()>& finish, const std::function<void()>& fail);

    // The JSON object decoded from the text's UTF-8 bytes, or nothing.
    static std::optional<nlohmann::json> JSONValue(std::string_view text);

    static constexpr char errorDomain[] = "ServerReturnErrorDomain";

private:
    HVKNetManager() = default;
};
