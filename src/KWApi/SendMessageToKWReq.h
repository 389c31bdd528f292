#pragma once

// A share to KW (type 1) wrapping one share object.

#include <memory>

#include "src/KWApi/KWBaseReq.h"

class KWApiObject;

class SendMessageToKWReq final : public KWBaseReq {
public:
    static constexpr int32_t shareType = 1;

    // +[SendMessageToKWReq reqWithContent:]
    static std::shared_ptr<SendMessageToKWReq> reqWithContent(std::shared_ptr<KWApiObject> message);

    const std::shared_ptr<KWApiObject>& message() const { return message_; }

private:
    SendMessageToKWReq() = default;

    std::shared_ptr<KWApiObject> message_;
};
