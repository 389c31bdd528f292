#pragma once

// What every command class of the facade shares: starting the request with the facade's
// endpoints, routing its two blocks to the class's answer and error handling with the facade in
// hand, delivering outcomes to a delegate slot on the main queue, and saving a new login where
// an answer makes one.
//
// A command class names its answer handling and, where it differs from the login address, its
// address:
//
//   class KPLoginService0x3x2 final : public KPLoginCommand {
//       void onResponse(KPLoginClientService& facade, const KPLoginResponseInfo& reply) override;
//       void onError(KPLoginClientService& facade, const platform::NSError& error) override;
//   };
//
// Both handlers run on the engine's worker, after it has freed the busy flag. Everything they
// change is written there before any outcome is queued; delegates hear of it only on the main
// queue, in the order queued. Outcomes read their slot on the main queue, so a delegate gone by
// then, or never set, receives nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "login/KPLoginClientService.h"
#include "login/KPLoginError.h"
#include "login/services/KPLoginServiceBase.h"
#include "platform/dispatch/DispatchQueue.h"

class KPLoginCommand : public KPLoginServiceBase {
public:
    // The facade's endpoints, then the exchange at `requestURL`. A context that is not a facade
    // gets the exchange without outcomes.
    void serviceWithService(const std::shared_ptr<KPLoginServiceContext>& service) override;
    // The type's push order (KPLoginTLVPushOrder).
    void encodeTLVS(KPLoginTLVEncoder& encoder) override;

    template <class Protocol>
    using Slot = std::shared_ptr<Protocol> (KPLoginClientService::*)() const;
    template <class Protocol>
    using FailedMethod = void (Protocol::*)(int, const std::string&);
    template <class Protocol>
    using ErrorMethod = void (Protocol::*)(const platform::NSError&);

    // Queues `send` with the slot's delegate on the main queue, where the slot is read.
    template <class Protocol>
    static void deliver(const std::shared_ptr<KPLoginClientService>& facade, Slot<Protocol> slot,
        std::type_identity_t<std::function<void(Protocol&)>> send)
    {
        platform::DispatchQueue::mainQueue()->async([facade, slot, send = std::move(send)] {
            if (std::shared_ptr<Protocol> delegate = ((*facade).*slot)())
                send(*delegate);
        });
    }
    // The common shapes of an outcome: no arguments, an error, the status and the service's text.
    template <class Protocol>
    static void deliverCall(const std::shared_ptr<KPLoginClientService>& facade, Slot<Protocol> slot,
        void (Protocol::*method)())
    {
        deliver<Protocol>(facade, slot, [method](Protocol& d) { (d.*method)(); });
    }
    template <class Protocol>
    static void deliverError(const std::shared_ptr<KPLoginClientService>& facade, Slot<Protocol> slot,
        ErrorMethod<Protocol> method, const platform::NSError& error)
    {
        deliver<Protocol>(facade, slot, [method, error](Protocol& d) { (d.*method)(error); });
    }
    template <class Protocol>
    static void deliverFailed(const std::shared_ptr<KPLoginClientService>& facade, Slot<Protocol> slot,
        FailedMethod<Protocol> method, const KPLoginResponseInfo& reply)
    {
        deliver<Protocol>(facade, slot,
            [method, status = int(reply.status()), message = text(reply.errorMessage())](
                Protocol& d) { (d.*method)(status, message); });
    }
    // A success that makes a login: runs `save` and answers `success`, or, for an answer without
    // a pin or a ticket, saves nothing and answers `error` with -102, as there is no login to keep.
    template <class Protocol>
    static void answerLoginSuccess(const std::shared_ptr<KPLoginClientService>& facade,
        const KPLoginResponseInfo& reply, Slot<Protocol> slot, ErrorMethod<Protocol> error,
        const std::function<void()>& save, std::type_identity_t<std::function<void(Protocol&)>> success)
    {
        if (!carriesLogin(reply))
            return deliverError<Protocol>(facade, slot, error, KPLoginError::errorWithCode(KPLoginErrorBadAnswer));
        save();
        deliver<Protocol>(facade, slot, std::move(success));
    }

    // Saves the answer's login everywhere at once: request state (pin, ticket, captcha key
    // cleared), `a2Info`, keychain, a new `keychainHelper`, `account`.
    static void saveStoredLogin(KPLoginClientService& facade, const KPLoginResponseInfo& reply);
    // The ticket-only form: the ticket, its time and intervals; pin, account and password stay.
    static void refreshStoredTicket(KPLoginClientService& facade, const KPLoginResponseInfo& reply);
    // A success answer must bring a new login: a pin and a ticket, both non-empty.
    static bool carriesLogin(const KPLoginResponseInfo& reply);
    static bool carriesTicket(const KPLoginResponseInfo& reply);

    static std::string text(const std::optional<std::string>& value) { return value.value_or(std::string()); }
    static std::string text(const std::optional<KPLoginBytes>& value);
    static KPLoginBytes bytes(const std::optional<KPLoginBytes>& value) { return value.value_or(KPLoginBytes()); }
    static bool isFilled(const std::optional<std::string>& value) { return value && !value->empty(); }
    static bool isFilled(const std::optional<KPLoginBytes>& value) { return value && !value->empty(); }

    // The first step of every captcha compound: the picture, when the answer brought one.
    template <class Protocol>
    static void sendPicture(Protocol& delegate, void (Protocol::*method)(const KPLoginBytes&, const std::string&, int),
        const KPLoginResponseInfo& reply)
    {
        if (isFilled(reply.picData()))
            (delegate.*method)(*reply.picData(), text(reply.encryptKey()), reply.status());
    }
    // The refusal step of a compound: only when the answer carried a text.
    template <class Protocol>
    static void sendRefusalWithText(Protocol& delegate, void (Protocol::*method)(int, const std::string&),
        const KPLoginResponseInfo& reply)
    {
        if (isFilled(reply.errorMessage()))
            (delegate.*method)(reply.status(), *reply.errorMessage());
    }
    // Keeps the captcha key that the service handed out.
    static void keepEncryptKey(KPLoginClientService& facade, const KPLoginResponseInfo& reply);

protected:
    using KPLoginServiceBase::KPLoginServiceBase;

    virtual std::string requestURL() const { return loginURL(); }
    virtual void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) = 0;
    virtual void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) = 0;
};

// A command class with its service type and its factory function, for classes that need nothing
// else of their own:
//
//   class KPLoginService0x4x5 : public KPLoginTypedCommand<KPLoginService0x4x5, 69> { ... };
template <class Self, int32_t Type>
class KPLoginTypedCommand : public KPLoginCommand {
public:
    static constexpr int32_t kServiceType = Type;

    static std::shared_ptr<Self> initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo, int16_t cmd,
        int16_t subCmd)
    {
        return make<Self>(std::move(tlvInfo), cmd, subCmd, kServiceType);
    }

protected:
    using KPLoginCommand::KPLoginCommand;
};
