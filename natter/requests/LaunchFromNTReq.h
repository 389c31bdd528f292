/*
 * Holds the message Natter launches the application with, plus its language and country. The
 * message is held as a shared pointer, so this request and any other holder of that pointer see
 * the same object.
 */
#pragma once

// Natter launches the application with a message's extension texts (exchange record, command
// 2040).

#include <memory>
#include <optional>
#include <string>

#include "natter/requests/BaseReq.h"

// Only declared here, because the request holds the message through a shared pointer and never
// uses its members.
class NTMediaMessage;

class LaunchFromNTReq final : public BaseReq {
public:
    static std::shared_ptr<LaunchFromNTReq> create();

    const std::shared_ptr<NTMediaMessage>& message() const { return message_; }
    void setMessage(std::shared_ptr<NTMediaMessage> message) { message_ = std::move(message); }
    const std::optional<std::string>& lang() const { return lang_; }
    void setLang(std::optional<std::string> lang) { lang_ = std::move(lang); }
    const std::optional<std::string>& country() const { return country_; }
    void setCountry(std::optional<std::string> country) { country_ = std::move(country); }

private:
    LaunchFromNTReq() = default;

    std::shared_ptr<NTMediaMessage> message_;
    std::optional<std::string> lang_;
    std::optional<std::string> country_;
};
