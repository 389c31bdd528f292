#pragma once

// An in-process fieldlark-backend on free loopback ports, reached by the login library at its
// configured host names through the platform's host map, with the back-end's CA trusted; and the
// request state of a facade logging in as the demo promoter. The main run loop starts fresh on a
// virtual clock.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "backend/account/AccountRole.h"
#include "backend/core/RequestLog.h"
#include "harness/HangGuard.h"
#include "harness/LoginEngineSupport.h"
#include "login/KPLoginEndpoints.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/net/NetworkHostMap.h"
#include "tests/backend/BackendFixture.h"

namespace LoginEngineSupport {

// The login endpoint as the engine addresses it in production, and its plain-HTTP form.
inline const std::string kHttpsLogin = KPLoginEndpoints::loginURL(false);
inline const std::string kHttpLogin
    = std::string("http://") + KPLoginEndpoints::kLoginHost + KPLoginEndpoints::kLoginPath;

class LoginBackendFixture : public backend::testing::BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        if (HasFatalFailure())
            return;
        platform::RunLoop::main().resetForTesting();
        auto& hosts = platform::NetworkHostMap::shared();
        hosts.resetForTesting();
        mapPublicHosts();
        hosts.mapHost(KPLoginEndpoints::kLoginHost, 443, ports_.accountTls);
        hosts.mapHost(KPLoginEndpoints::kLoginHost, 80, ports_.account);
        hosts.mapHost(KPLoginEndpoints::kMonitorHost, 80, ports_.monitor);
        hosts.setTrustedCertificateFile(server_->caFile().string());
        state_ = KPLoginSharedTLVInfo::create(facadeState("demo_promoter", "fieldlark123"));
    }

    void TearDown() override
    {
        platform::NetworkHostMap::shared().resetForTesting();
        BackendFixture::TearDown();
    }

    // A started facade's command of `serviceType`, its endpoints set for production.
    std::shared_ptr<TestCommand> command(int32_t serviceType = 38)
    {
        auto request = TestCommand::create(state_, serviceType);
        request->serviceWithService(std::make_shared<TestServiceContext>(false));
        return request;
    }

    void accountFault(const nlohmann::json& fault)
    {
        const auto reply = control("POST", "/control/account/faults", fault);
        ASSERT_TRUE(reply.value("ok", false)) << reply.dump();
    }

    void refuseHttps(bool refuse)
    {
        const auto reply = control("POST", "/control/account/https", { { "refuse", refuse } });
        ASSERT_TRUE(reply.value("ok", false)) << reply.dump();
    }

    // The services that answered the command requests so far, in order ("accountTls", "account").
    std::vector<std::string> commandAttempts() const
    {
        std::vector<std::string> services;
        for (const auto& entry : server_->requestLog().since(0, "/applogin_v2"))
            services.push_back(entry.service);
        return services;
    }

    // Waits (with a time-out, on the server's record) for the `count`-th report of a kind.
    std::vector<nlohmann::json> awaitReports(const std::string& kind, size_t count)
    {
        const auto wanted = kind == "login" ? backend::MonitoringRecord::Kind::LoginReport
                                            : backend::MonitoringRecord::Kind::OnlineReport;
        server_->account().records().waitForCount(count, wanted, fieldlark::test::kHangGuard);
        const auto reply = control("GET", "/control/reports?kind=" + kind);
        std::vector<nlohmann::json> reports;
        for (const auto& report : reply.value("reports", nlohmann::json::array()))
            reports.push_back(report);
        return reports;
    }

    std::shared_ptr<KPLoginSharedTLVInfo> state_;
};

} // namespace LoginEngineSupport
