#pragma once

// The account service's side of a computer's QR-code login (command main 7), for the sessions of
// AccountQRSessions; the key travels in TLV 0x24.
//
//   (7, 3)  the phone scanned the code: 0 with tips (0x26), button tips (0x32) and the QR-use type
//           (0x22)
//   (7, 4)  the phone confirms, with its pin (0x10) and ticket (0x0a): 11 or 12 for a ticket
//           that is not a live one of the pin; 56 for a session not scanned yet; otherwise 0, and
//           the computer receives the account, pin and a new ticket of its own
//   (7, 6)  the phone cancels: 0
//
// An unknown key answers 1, an expired session 54, a confirmed or canceled one 55, each with its
// error code (0x03) equal to the status, tips and type.

#include "backend/account/AccountCommands.h"
#include "backend/account/AccountQRSessions.h"

#include <memory>
#include <optional>

namespace backend {

namespace AccountStatus {
inline constexpr uint8_t kQRUnknownKey = 1;
inline constexpr uint8_t kQRExpired = 54;
inline constexpr uint8_t kQRUsed = 55;
inline constexpr uint8_t kQRNotScanned = 56;
} // namespace AccountStatus

class AccountQRCommands final : public AccountCommandGroup {
public:
    using AccountCommandGroup::AccountCommandGroup;

    std::optional<AccountAnswer> run(const KPLoginDecodedRequest& request) const override;

    // The QR-use type of a computer's web login.
    static constexpr uint8_t kWebLoginType = 1;

private:
    AccountAnswer scan(const KPLoginDecodedRequest& request) const;
    AccountAnswer confirm(const KPLoginDecodedRequest& request) const;
    AccountAnswer cancel(const KPLoginDecodedRequest& request) const;
    // The answer of an outcome other than Done.
    static AccountAnswer refusal(int32_t seq, AccountQRSessions::Outcome outcome);
};

} // namespace backend
