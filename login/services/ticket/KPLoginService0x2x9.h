#pragma once

// The jump token (type 41, command (2, 9)): turns the current login into a key with which a
// page of the retailer's sites opens signed in. It sends the pin, the client description, the
// ticket and the wanted address, over plain HTTP (the login address with a leading "https"
// made "http"), and answers on `jumpTokenDelegate`:
//
//   0 with a token      onJumpTokenSuccess with the jump key and the address the service answered
//   0 without a token   onJumpTokenError (-102): the caller must not wait for ever
//   other               onJumpTokenFailed
//
// The jump key is the URL-safe, unpadded, one-line Base64 of, big-endian: the pin's UTF-8 length
// (16 bits) and bytes, the application id (16 bits), the token's length (16 bits) and bytes. It
// carries the pin and application id that the request sent, not the answer's.

#include <mutex>

#include "login/KPLoginCommand.h"

class KPLoginService0x2x9 : public KPLoginCommand {
public:
    static constexpr int32_t kServiceType = 41;

    static std::shared_ptr<KPLoginService0x2x9> initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
        int16_t cmd, int16_t subCmd);
    // The jump key; nothing when the pin or the token is too long for its 16-bit length.
    static std::optional<std::string> jumpKey(const std::string& pin, int16_t appID, const KPLoginBytes& token);
    // "https" within the first five characters becomes "http"; any other address stays.
    static std::string plainAddress(const std::string& url);

protected:
    using KPLoginCommand::KPLoginCommand;
    std::string requestURL() const override { return plainAddress(loginURL()); }
    void encodeTLVS(KPLoginTLVEncoder& encoder) override;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;

private:
    std::mutex sentMutex_;
    std::optional<std::string> sentPin_;
    int16_t sentAppID_ = 0;
};
