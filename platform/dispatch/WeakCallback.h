#pragma once

// A callable bound to a receiver that it holds weakly. When it runs, it locks the receiver on the
// thread it runs on and calls the bound function with the receiver, the bound values and then
// its own arguments; once the receiver has gone it returns at once and the call is dropped. This
// is how a completion block, a posted task or a timer calls into an object it must not keep
// alive, and the one place where such a call is dropped: no callback writes its own `lock()`
// check.
//
//   queue->async(platform::bindWeak(sharedAs<Screen>(), &Screen::reload));
//   manager->requestWithReqSet(reqSet, showSet, platform::bindWeak(screen, &Screen::handleReply));
//   platform::bindWeak(weakScreen, &Screen::handlePage, ticket);   // handlePage(ticket, reply, error)
//   platform::bindWeak(weakScreen, [](Screen& screen, long index) { screen.select(index); });
//
// The receiver comes as a `std::weak_ptr` or a `std::shared_ptr` (only a weak reference is kept),
// of the class whose member is bound: a member of a subclass needs a reference of that subclass.
// The function is a member function pointer or any callable taking the receiver by reference
// first. The strong reference taken for the call keeps the receiver alive until the call returns,
// even when the call drops the receiver's last other owner. Whatever the function returns is
// dropped, since a call that may not happen has nothing to give back.
//
// The callable copies as its function and bound values copy. Called as an lvalue it hands the
// bound values to the function as const lvalues, so it may run many times; called as an rvalue
// (a one-shot callback run once) it moves them, so move-only values can be bound. Arguments of
// the call are forwarded, move-only ones included.

#include <concepts>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace platform {

namespace detail {

template <class Receiver, class Function, class... Bound>
class WeakCallback {
public:
    template <class F, class... B>
    WeakCallback(std::weak_ptr<Receiver> receiver, F&& function, B&&... bound)
        : receiver_(std::move(receiver))
        , function_(std::forward<F>(function))
        , bound_(std::forward<B>(bound)...)
    {
    }

    template <class... Args>
    requires std::invocable<const Function&, Receiver&, const Bound&..., Args...>
    void operator()(Args&&... args) const&
    {
        const std::shared_ptr<Receiver> receiver = receiver_.lock();
        if (!receiver)
            return; // the receiver has gone: the call is dropped
        std::apply(
            [&](const Bound&... bound) { std::invoke(function_, *receiver, bound..., std::forward<Args>(args)...); },
            bound_);
    }

    template <class... Args>
    requires std::invocable<Function, Receiver&, Bound..., Args...>
    void operator()(Args&&... args) &&
    {
        const std::shared_ptr<Receiver> receiver = receiver_.lock();
        if (!receiver)
            return; // the receiver has gone: the call is dropped
        std::apply(
            [&](Bound&... bound) {
                std::invoke(std::move(function_), *receiver, std::move(bound)..., std::forward<Args>(args)...);
            },
            bound_);
    }

private:
    std::weak_ptr<Receiver> receiver_;
    Function function_;
    std::tuple<Bound...> bound_;
};

} // namespace detail

template <class Receiver, class Function, class... Bound>
detail::WeakCallback<Receiver, std::decay_t<Function>, std::decay_t<Bound>...> bindWeak(std::weak_ptr<Receiver>
                                                                                            receiver,
    Function&& function, Bound&&... bound)
{
    return { std::move(receiver), std::forward<Function>(function), std::forward<Bound>(bound)... };
}

template <class Receiver, class Function, class... Bound>
detail::WeakCallback<Receiver, std::decay_t<Function>, std::decay_t<Bound>...> bindWeak(const std::shared_ptr<Receiver>&
                                                                                            receiver,
    Function&& function, Bound&&... bound)
{
    return { std::weak_ptr<Receiver>(receiver), std::forward<Function>(function), std::forward<Bound>(bound)... };
}

} // namespace platform
