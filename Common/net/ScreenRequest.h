#pragma once

// A screen's request in the shape the screens send it: through the screen's own VcNetManager,
// with the reply handed to a member of the screen, which the request holds weakly (see
// platform::bindWeak), so a screen that has gone hears nothing of a late reply. `send` shows the
// blocking progress view that a tap on it cancels; `sendWithoutProgressView` covers nothing.
//
//   ScreenRequest::send(*vcNetManger_, DeliveryNetAPI::getHotsGoods(), sharedAs<HomePageTableVC>(),
//       &HomePageTableVC::handleHotGoodsReply);                 // handleHotGoodsReply(reply)
//   ScreenRequest::send(*_vcNetManager, DeliveryNetAPI::getFee(...), sharedAs<MonthDetailVC>(),
//       &MonthDetailVC::handlePage, ticket);                     // handlePage(ticket, reply)
//
// The handler is a member function pointer or a callable taking the screen by reference first;
// then come the bound values, then the decoded reply (`const std::optional<nlohmann::json>&`)
// and, when the handler takes it, the transfer error (`const std::optional<platform::NSError>&`).
// It runs on the main queue, as the manager's completions do. A screen that needs anything else
// (no screen to hold, a display set-up of its own) calls `requestWithReqSet` itself.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "Common/net/HVKNetShowSetup.h"
#include "Common/net/HVKRequestSetup.h"
#include "Common/net/VcNetManager.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSError.h"

namespace ScreenRequest {

// The progress view over the screen while the request runs; a tap on it cancels the request.
std::shared_ptr<HVKNetShowSetup> blockingShowSet();

namespace detail {

template <class Screen, class Handler, class... Bound>
VcNetManager::CompletionHandler replyHandler(const std::shared_ptr<Screen>& screen, Handler&& handler, Bound&&... bound)
{
    using Reply = std::optional<nlohmann::json>;
    using Error = std::optional<platform::NSError>;
    auto call = platform::bindWeak(screen, std::forward<Handler>(handler), std::forward<Bound>(bound)...);
    using Call = decltype(call);
    if constexpr (std::is_invocable_v<const Call&, const Reply&, const Error&>) {
        return [call = std::move(call)](Reply reply, Error error) { call(reply, error); };
    } else {
        static_assert(std::is_invocable_v<const Call&, const Reply&>,
            "a reply handler takes the screen, the bound values, the reply and optionally the error");
        return [call = std::move(call)](Reply reply, Error) { call(reply); };
    }
}

} // namespace detail

template <class Screen, class Handler, class... Bound>
void send(VcNetManager& manager, const std::shared_ptr<HVKRequestSetup>& reqSet, const std::shared_ptr<Screen>& screen,
    Handler&& handler, Bound&&... bound)
{
    manager.requestWithReqSet(reqSet, blockingShowSet(),
        detail::replyHandler(screen, std::forward<Handler>(handler), std::forward<Bound>(bound)...));
}

template <class Screen, class Handler, class... Bound>
void sendWithoutProgressView(VcNetManager& manager, const std::shared_ptr<HVKRequestSetup>& reqSet,
    const std::shared_ptr<Screen>& screen, Handler&& handler, Bound&&... bound)
{
    manager.requestWithReqSet(reqSet, HVKNetShowSetup::create(),
        detail::replyHandler(screen, std::forward<Handler>(handler), std::forward<Bound>(bound)...));
}

} // namespace ScreenRequest
