#pragma once

// The KW open platform on loopback: one HTTP host (the connect and fusion CGIs, the usage,
// statistics and speed report hosts, the open API's session-key form under "/api/") and one HTTPS
// host (the open API's token form and "/oauth2.0/m_me"). Routes are chosen by path; the Host
// header names which of the platform's hosts the phone meant, and the request log keeps it.
//
// State lives in memory behind one lock and goes back to the seed on `reset`: the two
// applications, four users with an open id per application, tokens and session keys, the
// objects users post, the scripted policy and check answers, and the reports as parsed.
// Handlers run on the hosts' worker threads.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/core/Envelope.h"
#include "backend/core/ServiceHost.h"

namespace backend {

// The host of the return addresses the web pages lead to ("zodoruz<appId>://<host>/?#…").
inline constexpr char kKWCallbackHost[] = "kwcallback.fieldlark.test";

struct BackendContext;
class FaultTable;
class RequestLog;

class KWOpenPlatform {
public:
    // Multipart bodies (a photo, a head image) up to this size; the hosts read a little more so
    // that a longer body still gets the platform's own refusal.
    static constexpr size_t kMaxMultipartBytes = 8 * 1024 * 1024;
    static constexpr size_t kTransportBodyLimit = 16 * 1024 * 1024;
    static constexpr size_t kMaxQueryBytes = 1024 * 1024;
    static constexpr size_t kMaxStoredReports = 5000;

    struct Ports {
        uint16_t http = 0;
        uint16_t https = 0;
    };

    KWOpenPlatform(std::shared_ptr<BackendContext> context, std::shared_ptr<RequestLog> log,
        std::shared_ptr<FaultTable> faults, ServiceHost::TlsFiles tls);
    ~KWOpenPlatform();
    KWOpenPlatform(const KWOpenPlatform&) = delete;
    KWOpenPlatform& operator=(const KWOpenPlatform&) = delete;

    std::optional<BackendError> start(Ports ports);
    void stop();
    Ports ports() const;
    void installControl(ServiceHost& control);
    void reset();

    // The seeded open id of `uin` for `appId`.
    static std::string openIdFor(const std::string& appId, int64_t uin);

    // Stores a report of `kind` ("usage", "login", "share", "statistic", "speed").
    void storeReport(const std::string& kind, nlohmann::json fields);
    nlohmann::json reportsSince(const std::string& kind, int64_t since) const;

private:
    struct User {
        std::string nickname;
        bool vip = false;
        int vipLevel = 0;
        std::vector<int64_t> friends;
        bool online = false;
        std::string face;
        nlohmann::json posts = nlohmann::json::array();
    };
    struct Token {
        std::string appId;
        int64_t uin = 0;
        std::set<std::string> scope;
        int64_t expiresAtMs = 0;
    };
    struct Scripted {
        std::optional<nlohmann::json> policy;
        std::optional<nlohmann::json> subcode;
        std::optional<std::string> raw;
        int status = 200;
        std::string rawFor; // "policy", "check" or empty for both
    };
    struct Report {
        int64_t seq = 0;
        std::string kind;
        int64_t atMs = 0;
        nlohmann::json fields;
    };

    void install(ServiceHost& host, bool tls);
    void seed();
    HttpReply answerPolicy(ServiceCall& call);
    HttpReply answerCheck(ServiceCall& call);
    enum class ReportKind { Usage, Statistics, Speed };
    HttpReply answerReport(ServiceCall& call, ReportKind kind);
    HttpReply answerMe(ServiceCall& call);
    HttpReply answerOpenApi(ServiceCall& call, const std::string& path, bool sessionForm);
    nlohmann::json performOpenApi(const std::string& path, const std::string& appId, int64_t uin,
        const std::map<std::string, std::string>& fields, const std::map<std::string, std::string>& files);
    std::optional<std::string> scriptedRaw(const std::string& which, int& status) const;

    // The side of the KW and Orchard applications, the presence service and the share-image
    // upload (KWAppSide.cpp).
    void installAppSide(ServiceHost& host);
    void installAppSideControl(ServiceHost& control);
    // Answers for the user the query's "uin" names, with the lock held; refuses a missing or
    // unknown one.
    HttpReply answerForQueryUser(ServiceCall& call,
        const std::function<HttpReply(int64_t uin, const User& user)>& answer);
    HttpReply answerFriends(ServiceCall& call);
    HttpReply answerShare(ServiceCall& call);
    HttpReply answerOrchardFeed(ServiceCall& call);
    HttpReply answerOnline(ServiceCall& call);
    HttpReply answerShareImage(ServiceCall& call);

    // The login through the KW application: a grant's token and an application's public facts
    // (KWAppSso.cpp).
    void installSsoSide(ServiceHost& host);
    HttpReply answerSsoToken(ServiceCall& call);
    HttpReply answerAppFacts(ServiceCall& call);
    // The dialog pages on the Orchard static-page host and the dialogs Orchard records
    // (KWDialogs.cpp).
    void installDialogs(ServiceHost& host);
    void installDialogsControl(ServiceHost& control);
    HttpReply answerDialogPage(ServiceCall& call);
    HttpReply answerDialogRecord(ServiceCall& call);
    void resetDialogs();
    // The web login's page and grant, the error pages and the token page (KWLoginPages.cpp).
    void installLoginPages(ServiceHost& host, bool tls);
    void installLoginControl(ServiceHost& control);
    HttpReply answerAuthorizePage(ServiceCall& call);
    HttpReply answerAuthorizeGrant(ServiceCall& call);
    // The users' head pictures (KWUserFace.cpp): with the lock held, "user/set_user_face" for
    // `user`; the pictures as "figureurl" serves them, and the control port's read of them.
    nlohmann::json storeUserFaceLocked(int64_t uin, User& user, const std::map<std::string, std::string>& fields,
        const std::map<std::string, std::string>& files);
    void installUserFace(ServiceHost& host);
    void installUserFaceControl(ServiceHost& control);
    // With the lock held: stores a share (giving it its id and time) and, for Orchard, the
    // user's post; answers the share as stored. Stores a share image and answers its address on
    // the host the phone named.
    nlohmann::json storeShareLocked(nlohmann::json share);
    std::string storeShareImageLocked(const std::string& bytes, const std::string& host);

    // The web share's pages, their "发送" and the SDK pages' image upload (KWSharePages.cpp).
    void installSharePages(ServiceHost& host);
    HttpReply answerSharePage(ServiceCall& call, bool orchard, const std::string& route);
    HttpReply answerShareSend(ServiceCall& call);
    HttpReply answerWebShareImage(ServiceCall& call);

    std::shared_ptr<BackendContext> context_;
    std::unique_ptr<ServiceHost> httpHost_;
    std::unique_ptr<ServiceHost> httpsHost_;

    mutable std::mutex mutex_;
    std::map<std::string, std::string> apps_; // application id -> name
    std::map<int64_t, User> users_;
    std::map<std::string, Token> tokens_;
    std::map<std::string, int64_t> sessions_; // skey -> uin
    Scripted scripted_;
    std::vector<Report> reports_;
    int64_t nextReportSeq_ = 1;
    int64_t nextObjectId_ = 1;
    // What the KW and Orchard applications sent, oldest first, and the uploaded share images.
    std::vector<nlohmann::json> shares_;
    int64_t nextShareId_ = 1;
    std::vector<std::string> shareImages_;
    // Dialogs shown on the pages or answered in Orchard, oldest first; where the pages' "发送"
    // leads ("success", or "fail" as the control port scripts).
    std::vector<nlohmann::json> dialogs_;
    int64_t nextDialogId_ = 1;
    std::string dialogOutcome_ = "success";
    // The next login grant's answer, as `POST /control/kw/login` scripted it (used once).
    std::optional<nlohmann::json> scriptedLogin_;
    // The next "m_me" answer's body, as `POST /control/kw/me` scripted it (used once).
    std::optional<std::string> scriptedMe_;
    // The web share's uploaded pictures: "<appid>:<upload id>" -> the image's address.
    std::map<std::string, std::string> webShareImages_;
    // The pictures "user/set_user_face" stored, by user: the bytes and their media type.
    struct Face {
        std::string bytes;
        std::string type;
    };
    std::map<int64_t, Face> faces_;
};

} // namespace backend
