#pragma once

// The retailer's account service as the login library reaches it: `POST /applogin_v2`, over
// HTTPS and plain HTTP alike. The body is read raw (it is not a form, whatever its content type
// says): Base64 of the 16-character key that the client made for this request, followed by the
// TEA ciphertext of the 31-byte header and the command's TLVs. The service deciphers it under that
// key, decodes the frame, runs the command of its header's command pair (AccountCommands), and
// answers a frame whose header echoes the request's sequence number, enciphered under the same
// key, as Base64 without the key in front.
//
// A body that cannot be taken apart into a key and a deciphered message is answered with HTTP 400
// and a plain text; a deciphered message that is no request frame is refused with status 2 when
// its header can be read, else with HTTP 400. Scripted faults (AccountFaults) act on the answer.
// `answer` is the whole service for one body; `install` puts it on a host. Thread-safe.

#include "backend/account/AccountCommands.h"
#include "backend/account/AccountFaults.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace backend {

class ServiceHost;
struct BackendContext;

// One raw answer of the service, with what it read for the request log.
struct AccountReply {
    int httpStatus = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    nlohmann::json decoded = nlohmann::json::object();
    std::string note;
};

class AccountService {
public:
    AccountService(std::shared_ptr<BackendContext> context, std::shared_ptr<AccountFaults> faults);

    AccountReply answer(const std::string& body, AccountTransport transport) const;
    void install(ServiceHost& host, AccountTransport transport) const;
    AccountTicketLifetimes& ticketLifetimes() const { return commands_.ticketLifetimes(); }
    AccountSecurity& security() const { return commands_.security(); }

    static constexpr char kPath[] = "/applogin_v2";
    // What a "garbageBase64" fault answers: letters that decode to five bytes, no ciphertext.
    static constexpr char kGarbageBody[] = "####garbage####";
    // The type that a "refusedTlv" fault appends: the QR-code key, which clients never accept.
    static constexpr int16_t kRefusedTLV = 0x24;

private:
    AccountCommands commands_;
    std::shared_ptr<AccountFaults> faults_;
};

} // namespace backend
