/*
 * Holds the application's reply, which is either a text or a media message. Objects come from
 * create(), and every field starts empty with bText false.
 */
#pragma once

// The application's answer to Natter's request for content: a text (`bText` YES) or a media
// message.

#include <memory>
#include <optional>
#include <string>

#include "natter/requests/BaseResp.h"

class NTMediaMessage;

class GetMessageFromNTResp final : public BaseResp {
public:
    static std::shared_ptr<GetMessageFromNTResp> create();

    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text) { text_ = std::move(text); }
    const std::shared_ptr<NTMediaMessage>& message() const { return message_; }
    void setMessage(std::shared_ptr<NTMediaMessage> message) { message_ = std::move(message); }
    bool bText() const { return bText_; }
    void setBText(bool bText) { bText_ = bText; }

private:
    GetMessageFromNTResp() = default;

    std::optional<std::string> text_;
    // Nothing here keeps text and message in step with bText; each is stored as set.
    std::shared_ptr<NTMediaMessage> message_;
    bool bText_ = false;
};
