#pragma once

// A back-end started in-process on free loopback ports over a fresh data directory, and the
// client side the tests speak with: httplib clients and a form encoder of the test's own (so the
// server's decoder is checked against an independent encoder).

#include "backend/core/BackendServer.h"
#include "backend/core/PublicUrl.h"
#include "platform/net/NetworkHostMap.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace backend::testing {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Percent-escapes every byte but unreserved ASCII, as a form encoder does.
inline std::string escape(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

inline std::string formBody(const Fields& fields)
{
    std::string body;
    for (const auto& [key, value] : fields) {
        if (!body.empty())
            body += '&';
        body += escape(key) + "=" + escape(value);
    }
    return body;
}

inline nlohmann::json parseJson(const std::string& text) { return nlohmann::json::parse(text, nullptr, false); }

struct SignedIn {
    std::string account;
    std::string pin;
    std::string tgt;
    int64_t accountId = 0;
};

class BackendFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter { 0 };
        dir_ = std::filesystem::temp_directory_path()
            / ("fieldlark-backend-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        BackendServer::Options options;
        options.dataDir = dir_;
        options.pushIdleTimeout = idleTimeout();
        options.maxBodyBytes = 256 * 1024;
        server_ = std::make_unique<BackendServer>(options);
        auto error = server_->start();
        ASSERT_FALSE(error.has_value()) << error->message;
        ports_ = server_->ports();
        mapPublicHosts();
    }

    // A phone in the test reaches the public addresses in the replies as the simulator's phone
    // does: through its host map, to this run's ports. A fixture that resets the map maps them again.
    void mapPublicHosts() const
    {
        auto& hosts = platform::NetworkHostMap::shared();
        hosts.mapHost(kDeliveryPublicHost, 80, ports_.delivery);
        hosts.mapHost(kAccountPagesPublicHost, 80, ports_.retailerPages);
    }

    void TearDown() override
    {
        auto& hosts = platform::NetworkHostMap::shared();
        hosts.unmapHost(kDeliveryPublicHost, 80);
        hosts.unmapHost(kAccountPagesPublicHost, 80);
        server_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    virtual std::chrono::milliseconds idleTimeout() const { return std::chrono::seconds(180); }

    std::unique_ptr<httplib::Client> client(uint16_t port) const
    {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
        c->set_connection_timeout(5);
        c->set_read_timeout(10);
        return c;
    }

    nlohmann::json control(const std::string& method, const std::string& path,
        const nlohmann::json& body = nlohmann::json::object()) const
    {
        auto c = client(ports_.control);
        httplib::Result res = method == "GET" ? c->Get(path)
            : method == "DELETE"              ? c->Delete(path)
                                              : c->Post(path, body.dump(), "application/json");
        if (!res)
            return nlohmann::json();
        return parseJson(res->body);
    }

    // A fault that holds the requests it matches in flight until `releaseHeld`, whatever the time
    // the test takes to look at what the application shows meanwhile; `account` for the account
    // service's faults (which name commands instead of paths). Answers the fault's id (0 when the
    // control port refused it, which the test has then failed on).
    int64_t holdRequests(nlohmann::json fault, bool account = false) const
    {
        fault["hold"] = true;
        const auto reply = control("POST", account ? "/control/account/faults" : "/control/faults", fault);
        EXPECT_TRUE(reply.value("ok", false)) << reply.dump();
        return reply.value("id", int64_t { 0 });
    }

    // Lets the held requests of a fault go (and any it would take later); answers how many were
    // waiting.
    int64_t releaseHeld(int64_t id, bool account = false) const
    {
        const auto reply = control("POST",
            (account ? "/control/account/faults/" : "/control/faults/") + std::to_string(id) + "/release");
        EXPECT_TRUE(reply.value("ok", false)) << reply.dump();
        return reply.value("released", int64_t { 0 });
    }

    // How many requests a held fault keeps waiting now.
    int64_t heldRequests(int64_t id, bool account = false) const
    {
        const auto reply = control("GET",
            (account ? "/control/account/faults/" : "/control/faults/") + std::to_string(id) + "/hold");
        return reply.value("waiting", int64_t { 0 });
    }

    SignedIn signIn(const std::string& account, const nlohmann::json& extra = nlohmann::json::object()) const
    {
        nlohmann::json body = extra;
        body["account"] = account;
        const auto reply = control("POST", "/control/ticket", body);
        SignedIn s;
        s.account = account;
        s.pin = reply.value("pin", "");
        s.tgt = reply.value("tgt", "");
        s.accountId = reply.value("id", int64_t { 0 });
        return s;
    }

    httplib::Headers ticketHeaders(const SignedIn& s, bool withWsKey = true) const
    {
        httplib::Headers h { { "pin", escape(s.pin) }, { "tgt", s.tgt } };
        if (withWsKey)
            h.emplace("wsKey", s.tgt);
        return h;
    }

    // A delivery-service form call as the application sends it: the common parameters, the pin
    // escaped once as `qhAccount` and again by the form encoding.
    httplib::Result formCall(const std::string& name, const SignedIn& s, Fields own = {}) const
    {
        Fields fields = { { "qhAccount", escape(s.pin) }, { "clientVersion", "1.0.0" }, { "client", "iOS" },
            { "remoteIp", "192.168.1.23" } };
        fields.insert(fields.end(), own.begin(), own.end());
        return client(ports_.delivery)
            ->Post("/pzt/" + name, ticketHeaders(s), formBody(fields),
                "application/x-www-form-urlencoded; charset=utf-8");
    }

    httplib::Result gatewayCall(const SignedIn& s, const std::string& service, const std::string& method,
        const std::string& param, const std::string& appId = "4416") const
    {
        const Fields fields
            = { { "appId", appId }, { "client", "iOS" }, { "osVersion", "8.1" }, { "clientVersion", "1.0.0" },
                  { "appName", "FieldlarkManager" }, { "networkType", "wifi" }, { "clientIp", "" }, { "area", "8" },
                  { "uuid", "0123456789ABCDEF0123456789ABCDEF" }, { "passportAppId", "123" }, { "service", service },
                  { "method", method }, { "alias", "pzt_china" }, { "param", param } };
        return client(ports_.gateway)
            ->Post("/mvc/rpxHttpGWP", ticketHeaders(s), formBody(fields),
                "application/x-www-form-urlencoded; charset=utf-8");
    }

    std::filesystem::path dir_;
    std::unique_ptr<BackendServer> server_;
    BackendServer::Ports ports_;
};

} // namespace backend::testing
