#pragma once

// What the services of one back-end share: the database and its stores, the clock, the ticket
// check and the public address of the delivery service. Created by `BackendServer`, held by
// every service; its members are thread-safe.

#include "backend/account/AccountStore.h"
#include "backend/core/Database.h"
#include "backend/core/PublicUrl.h"
#include "backend/core/ServerClock.h"
#include "backend/core/TicketGuard.h"
#include "backend/core/TicketStore.h"
#include "backend/delivery/CatalogueStore.h"
#include "backend/delivery/CommissionStore.h"
#include "backend/delivery/NoticeStore.h"
#include "backend/delivery/PromoterStore.h"
#include "backend/delivery/TaskStore.h"
#include "backend/fieldtools/ReportStore.h"

#include <memory>
#include <string>

namespace backend {

struct BackendContext {
    explicit BackendContext(std::shared_ptr<Database> database)
        : db(database)
        , clock(std::make_shared<ServerClock>())
        , accounts(std::make_shared<AccountStore>(database))
        , tickets(std::make_shared<TicketStore>(database, clock))
        , guard(std::make_shared<TicketGuard>(accounts, tickets, clock))
        , promoters(std::make_shared<PromoterStore>(database))
        , commission(std::make_shared<CommissionStore>(database))
        , catalogue(std::make_shared<CatalogueStore>(database))
        , notices(std::make_shared<NoticeStore>(database))
        , tasks(std::make_shared<TaskStore>(database))
        , reports(std::make_shared<ReportStore>(database))
    {
    }

    // "http://delivery.fieldlark.test": pictures and pages are served there (see PublicUrl.h).
    std::string publicBase() const { return kDeliveryPublicBase; }

    std::shared_ptr<Database> db;
    std::shared_ptr<ServerClock> clock;
    std::shared_ptr<AccountStore> accounts;
    std::shared_ptr<TicketStore> tickets;
    std::shared_ptr<TicketGuard> guard;
    std::shared_ptr<PromoterStore> promoters;
    std::shared_ptr<CommissionStore> commission;
    std::shared_ptr<CatalogueStore> catalogue;
    std::shared_ptr<NoticeStore> notices;
    std::shared_ptr<TaskStore> tasks;
    std::shared_ptr<ReportStore> reports;
};

} // namespace backend
