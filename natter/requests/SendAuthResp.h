/*
 * Holds the login answer's code, the state the request carried, and the language and country.
 * Every field is empty until set, and objects come from create() since the constructor is private.
 */
#pragma once

// Natter's answer to a login request: the code the merchant's server exchanges, or `errCode` -1
// (no code), -2 (cancelled) or -4 (refused).

#include <memory>
#include <optional>
#include <string>

#include "natter/requests/BaseResp.h"

class SendAuthResp final : public BaseResp {
public:
    static std::shared_ptr<SendAuthResp> create();

    const std::optional<std::string>& code() const { return code_; }
    void setCode(std::optional<std::string> code) { code_ = std::move(code); }
    // As SendAuthReq describes, this is the state given with the request, returned unchanged.
    const std::optional<std::string>& state() const { return state_; }
    void setState(std::optional<std::string> state) { state_ = std::move(state); }
    const std::optional<std::string>& lang() const { return lang_; }
    void setLang(std::optional<std::string> lang) { lang_ = std::move(lang); }
    const std::optional<std::string>& country() const { return country_; }
    void setCountry(std::optional<std::string> country) { country_ = std::move(country); }

private:
    SendAuthResp() = default;

    std::optional<std::string> code_;
    std::optional<std::string> state_;
    std::optional<std::string> lang_;
    std::optional<std::string> country_;
};
