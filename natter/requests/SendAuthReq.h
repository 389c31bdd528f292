#pragma once

// The application's request to log in with Natter: the scopes asked for and a state that comes
// back unchanged. Carried as Natter's "auth/?" address, or as an exchange record (command 1030)
// below system version 7.

#include <memory>
#include <optional>
#include <string>

#include "natter/requests/BaseReq.h"

class SendAuthReq final : public BaseReq {
public:
    static std::shared_ptr<SendAuthReq> create();

    const std::optional<std::string>& scope() const { return scope_; }
    void setScope(std::optional<std::string> scope) { scope_ = std::move(scope); }
    const std::optional<std::string>& state() const { return state_; }
    void setState(std::optional<std::string> state) { state_ = std::move(state); }

private:
    SendAuthReq() = default;

    std::optional<std::string> scope_;
    std::optional<std::string> state_;
};
