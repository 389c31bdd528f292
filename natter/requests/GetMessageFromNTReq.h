/*
 * Carries the language and country Natter sends with its request for content. Both stay empty
 * until set, and new objects come from create() because the default constructor is private.
 */
#pragma once

// Natter asks the application for content to send (exchange record, command 2000).

#include <memory>
#include <optional>
#include <string>

#include "natter/requests/BaseReq.h"

class GetMessageFromNTReq final : public BaseReq {
public:
    static std::shared_ptr<GetMessageFromNTReq> create();

    const std::optional<std::string>& lang() const { return lang_; }
    void setLang(std::optional<std::string> lang) { lang_ = std::move(lang); }
    const std::optional<std::string>& country() const { return country_; }
    void setCountry(std::optional<std::string> country) { country_ = std::move(country); }

private:
    GetMessageFromNTReq() = default;

    std::optional<std::string> lang_;
    std::optional<std::string> country_;
};
