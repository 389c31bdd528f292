#pragma once

// The check every signed-in call passes: the "tgt" header must name a live ticket, the "pin"
// header (percent-escaped once) must be that ticket's account, and "wsKey", where the client
// sends it, must repeat "tgt". A refusal is an envelope whose `msg` a screen can show.

#include "backend/account/AccountStore.h"
#include "backend/core/Envelope.h"
#include "backend/core/TicketStore.h"

#include <memory>
#include <optional>

namespace backend {

class ServerClock;
struct ServiceCall;

class TicketGuard {
public:
    enum class WsKey { Required, Optional };

    struct Outcome {
        std::optional<Account> account;
        std::optional<Ticket> ticket;
        std::optional<HttpReply> refusal;
    };

    TicketGuard(std::shared_ptr<AccountStore> accounts, std::shared_ptr<TicketStore> tickets,
        std::shared_ptr<ServerClock> clock)
        : accounts_(std::move(accounts))
        , tickets_(std::move(tickets))
        , clock_(std::move(clock))
    {
    }

    Outcome check(const ServiceCall& call, WsKey wsKey) const;

private:
    std::shared_ptr<AccountStore> accounts_;
    std::shared_ptr<TicketStore> tickets_;
    std::shared_ptr<ServerClock> clock_;
};

} // namespace backend
