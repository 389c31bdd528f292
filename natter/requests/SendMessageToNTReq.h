#pragma once

// The application's request to Natter to send a message: a text (`bText` YES) or a media message
// (`bText` NO), to a chat (scene 0) or to the moments timeline (scene 1).

#include <memory>
#include <optional>
#include <string>

#include "natter/requests/BaseReq.h"

class NTMediaMessage;

class SendMessageToNTReq final : public BaseReq {
public:
    // -[SendMessageToNTReq init]: no text, no message, bText NO, scene 0.
    static std::shared_ptr<SendMessageToNTReq> create();

    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text) { text_ = std::move(text); }
    const std::shared_ptr<NTMediaMessage>& message() const { return message_; }
    void setMessage(std::shared_ptr<NTMediaMessage> message) { message_ = std::move(message); }
    bool bText() const { return bText_; }
    void setBText(bool bText) { bText_ = bText; }
    int32_t scene() const { return scene_; }
    void setScene(int32_t scene) { scene_ = scene; }

private:
    SendMessageToNTReq() = default;

    std::optional<std::string> text_;
    std::shared_ptr<NTMediaMessage> message_;
    bool bText_ = false;
    int32_t scene_ = 0;
};
