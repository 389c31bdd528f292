#pragma once

// Natter's answer to a message request (exchange record, command 2010 with the language and
// country, or 2020 without).

#include <memory>
#include <optional>
#include <string>

#include "natter/requests/BaseResp.h"

class SendMessageToNTResp final : public BaseResp {
public:
    static std::shared_ptr<SendMessageToNTResp> create();

    const std::optional<std::string>& lang() const { return lang_; }
    void setLang(std::optional<std::string> lang) { lang_ = std::move(lang); }
    const std::optional<std::string>& country() const { return country_; }
    void setCountry(std::optional<std::string> country) { country_ = std::move(country); }

private:
    SendMessageToNTResp() = default;

    std::optional<std::string> lang_;
    std::optional<std::string> country_;
};
