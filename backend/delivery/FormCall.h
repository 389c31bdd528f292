#pragma once

// One decoded and authenticated call of the delivery service, as its handler sees it: the form
// fields, the signed-in account (and its promoter record where the call needs one), the server
// time the call is answered at, and the table that maps call names to handlers.

#include "backend/account/AccountStore.h"
#include "backend/core/BackendContext.h"
#include "backend/core/Envelope.h"
#include "backend/delivery/PromoterStore.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace backend {

struct ServiceCall;

struct FormCall {
    ServiceCall& call;
    std::map<std::string, std::string> params;
    Account account;
    std::optional<Promoter> promoter;
    int64_t nowMs = 0;

    // The field, or nothing when it is absent.
    std::optional<std::string> param(const std::string& name) const
    {
        const auto it = params.find(name);
        if (it == params.end())
            return std::nullopt;
        return it->second;
    }
};

struct CallSpec {
    enum class Needs { Account, Promoter };
    std::function<HttpReply(FormCall&)> handler;
    Needs needs = Needs::Promoter;
};

using CallTable = std::map<std::string, CallSpec>;

// Replies shared by the call handlers.
namespace CallReplies {
inline HttpReply missing(const std::string& name)
{
    return Envelope::error(ReplyCode::MissingParameter, "缺少参数：" + name);
}
inline HttpReply invalid(const std::string& name)
{
    return Envelope::error(ReplyCode::InvalidParameter, "参数错误：" + name);
}
inline HttpReply storeFailed() { return Envelope::error(ReplyCode::Internal, "服务繁忙，请稍后再试", 500); }
} // namespace CallReplies

} // namespace backend
