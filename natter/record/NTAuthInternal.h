#pragma once

// The flat form of a login request as an exchange record carries it (command 1030): the scopes
// and the state.

#include <memory>
#include <optional>
#include <string>

class NTAuthInternal final {
public:
    static std::shared_ptr<NTAuthInternal> create();
    NTAuthInternal(const NTAuthInternal&) = delete;
    NTAuthInternal& operator=(const NTAuthInternal&) = delete;

    const std::optional<std::string>& scope() const { return scope_; }
    void setScope(std::optional<std::string> scope) { scope_ = std::move(scope); }
    const std::optional<std::string>& state() const { return state_; }
    void setState(std::optional<std::string> state) { state_ = std::move(state); }

private:
    NTAuthInternal() = default;

    std::optional<std::string> scope_;
    std::optional<std::string> state_;
};
