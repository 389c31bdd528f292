#pragma once

// The requests exchanged with KW: a share to KW (type 1) wrapping one share object, KW asking the
// application for content (type 0) and KW asking it to show content (type 2).

#include <memory>

#include "src/KWApi/KWBaseReq.h"

class KWApiObject;

class SendMessageToKWReq : public KWBaseReq {
public:
    static constexpr int32_t shareType = 1;

    // +[SendMessageToKWReq reqWithContent:]
    static std::shared_ptr<SendMessageToKWReq> reqWithContent(std::shared_ptr<KWApiObject> message);

    const std::shared_ptr<KWApiObject>& message() const { return message_; }
    void setMessage(std::shared_ptr<KWApiObject> message) { message_ = std::move(message); }

protected:
    SendMessageToKWReq() = default;

private:
    std::shared_ptr<KWApiObject> message_;
};

class GetMessageFromKWReq : public KWBaseReq {
public:
    // +[GetMessageFromKWReq req]
    static std::shared_ptr<GetMessageFromKWReq> req();

protected:
    GetMessageFromKWReq() = default;
};

class ShowMessageFromKWReq : public KWBaseReq {
public:
    // +[ShowMessageFromKWReq reqWithContent:]
    static std::shared_ptr<ShowMessageFromKWReq> reqWithContent(std::shared_ptr<KWApiObject> message);

    const std::shared_ptr<KWApiObject>& message() const { return message_; }
    void setMessage(std::shared_ptr<KWApiObject> message) { message_ = std::move(message); }

protected:
    ShowMessageFromKWReq() = default;

private:
    std::shared_ptr<KWApiObject> message_;
};
