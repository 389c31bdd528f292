#pragma once

// Natter's application delegate, shared by the files of its screens: NatterApplication.cpp (launch,
// the routing of the addresses it is opened with, the home screen, the share screen and its
// answer), NatterRequestForms.cpp (the login, pay, card, official-account and response forms) and
// NatterOwnRequests.cpp (the requests Natter starts from an application's page). Main thread.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "counterparts/natter/NatterApplication.h"
#include "counterparts/natter/NatterForms.h"
#include "platform/phone/UIApplicationDelegate.h"

namespace platform {
class UINavigationController;
class UIWindow;
} // namespace platform

namespace counterparts::natter {

class NatterPage;

// A message request waiting on the share screen, with what its answer needs.
struct PendingShare {
    std::string appID;
    std::size_t openedIndex = 0;
    Transport transport = Transport::General;
    std::optional<std::string> account;
    nlohmann::json message;
};

// Natter's reading of a query: "&"-separated "key=value" pairs, the value percent-decoded (kept as
// it came when it does not decode).
std::map<std::string, std::string> readQuery(const std::string& query);
// A value escaped for a query Natter writes.
std::string escapeValue(const std::string& value);
int64_t nowMs();

class NatterDelegate : public platform::UIApplicationDelegate, public std::enable_shared_from_this<NatterDelegate> {
public:
    explicit NatterDelegate(std::shared_ptr<NatterLog> log);

    bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<platform::UIApplication>&,
        const nlohmann::json&) override;
    bool applicationOpenURL(const std::shared_ptr<platform::UIApplication>&,
        const std::shared_ptr<platform::NSURL>& url, const std::optional<std::string>& sourceApplication,
        const nlohmann::json&) override;
    bool respondsToApplicationOpenURL() const override { return true; }
    std::shared_ptr<platform::UIWindow> window() const override;

private:
    // NatterApplication.cpp
    void showHome(NatterPage& page);
    void readRequestRecord(const std::string& appID, std::size_t index,
        const std::optional<std::string>& sourceApplication);
    void showShare(PendingShare pending, const nlohmann::json& record, const std::optional<std::string>& fileData,
        const std::optional<std::string>& source);
    void showUnreadable(const PendingShare& pending);
    void showOther(const std::string& url, const std::string& query);
    void answer(const PendingShare& pending, int result);
    std::string senderName(const std::string& appID, const std::optional<std::string>& source) const;
    std::string messagesPath() const;
    void loadMessages();
    void saveMessages() const;
    std::shared_ptr<NatterPage> pushPage(const std::string& title);
    // Opens the address in the system; "无法返回应用" when nothing opens it.
    void openApplication(const std::string& address);

    // NatterRequestForms.cpp
    void showAuth(const std::string& appID, std::size_t index, const std::optional<std::string>& scope,
        const std::optional<std::string>& state);
    void showPay(const std::string& appID, std::size_t index, const std::map<std::string, std::string>& query);
    void showCards(const std::string& appID, std::size_t index, const std::string& rawQuery);
    void showProfile(const std::string& title, const std::map<std::string, std::string>& query);
    void readResponseRecord(const std::string& appID, std::size_t index);
    void addRegisteredHeader(NatterPage& page, const std::string& appID);
    void answerWith(std::size_t index, const std::string& address, nlohmann::json answer);

    // NatterOwnRequests.cpp
    void showApplication(const std::string& appID);
    void sendOwnRequest(const std::string& appID, const std::string& name);

    std::shared_ptr<NatterLog> log_;
    Transport transport_ = Transport::General;
    std::shared_ptr<platform::UIWindow> window_;
    std::shared_ptr<platform::UINavigationController> navigation_;
    std::shared_ptr<NatterPage> home_;
};

} // namespace counterparts::natter
