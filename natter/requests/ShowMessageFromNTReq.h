/*
 * Holds the message Natter wants shown, with its language and country. The message is a shared
 * pointer to a forward-declared type, so this header needs no full definition of it.
 */
#pragma once

// Natter asks the application to show a message that carries an app-extend object (exchange
// record, command 1010).

#include <memory>
#include <optional>
#include <string>

#include "natter/requests/BaseReq.h"

class NTMediaMessage;

class ShowMessageFromNTReq final : public BaseReq {
public:
    static std::shared_ptr<ShowMessageFromNTReq> create();

    const std::shared_ptr<NTMediaMessage>& message() const { return message_; }
    // Takes the pointer by value and moves it in, so passing a temporary adds no extra
    // reference-count change.
    void setMessage(std::shared_ptr<NTMediaMessage> message) { message_ = std::move(message); }
    const std::optional<std::string>& lang() const { return lang_; }
    void setLang(std::optional<std::string> lang) { lang_ = std::move(lang); }
    const std::optional<std::string>& country() const { return country_; }
    void setCountry(std::optional<std::string> country) { country_ = std::move(country); }

private:
    ShowMessageFromNTReq() = default;

    std::shared_ptr<NTMediaMessage> message_;
    std::optional<std::string> lang_;
    std::optional<std::string> country_;
};
