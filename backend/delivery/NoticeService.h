#pragma once

// The notice list, "/pzt/getNoticeList": the notices of one list (1 announcements, 2 system
// messages) that became visible after `lastRequestTime`, with the `queryTime` the client sends
// next time. The message store polls it as a GET with the ticket headers.

#include "backend/delivery/FormCall.h"

namespace backend {

class NoticeService {
public:
    static void addTo(CallTable& table, const std::shared_ptr<BackendContext>& context);
};

} // namespace backend
