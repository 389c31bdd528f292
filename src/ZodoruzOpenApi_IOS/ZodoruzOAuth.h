#pragma once

// The KW library's authorisation object: made once with the application's KW application id
// (ten decimal digits) and the session delegate, which it holds weakly. Making it registers the
// application with the KW library.
//
// FIXME: the login through KW, the open-API operations, the configuration refresh and the usage
// reports are not here yet; the object keeps its id and delegate and records that it was made,
// which is what the application's start-up relies on.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class ZodoruzSessionDelegate;

class ZodoruzOAuth {
public:
    // -[ZodoruzOAuth initWithAppId:andDelegate:]
    static std::shared_ptr<ZodoruzOAuth> initWithAppId(const std::optional<std::string>& appId,
        std::weak_ptr<ZodoruzSessionDelegate> delegate);

    ZodoruzOAuth(const ZodoruzOAuth&) = delete;
    ZodoruzOAuth& operator=(const ZodoruzOAuth&) = delete;

    const std::optional<std::string>& appId() const { return appId_; }
    std::shared_ptr<ZodoruzSessionDelegate> sessionDelegate() const { return delegate_.lock(); }

    // The application id the library registered last (the registration of the current
    // application's process), absent before the process's first authorisation object.
    static std::optional<std::string> registeredAppId();

    // Testing
    // Told every creation as it happens, as "initWithAppId:andDelegate: <id>".
    static void setCallObserverForTesting(std::function<void(std::string_view call)> observer);

private:
    ZodoruzOAuth(std::optional<std::string> appId, std::weak_ptr<ZodoruzSessionDelegate> delegate);

    std::optional<std::string> appId_;
    std::weak_ptr<ZodoruzSessionDelegate> delegate_;
};
