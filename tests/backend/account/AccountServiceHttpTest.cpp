// The account service of fieldlark-backend as the phone reaches it over loopback: the lifetimes
// of the tickets it grants and their expiry at the delivery service, its certificate authority,
// and its reading of the raw body. The engine's side of the exchange is KPLoginServiceExchangeTest.

#include "backend/account/AccountService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "backend/core/TlsMaterial.h"
#include "login/codec/KPLoginBase64.h"
#include "login/codec/KPLoginRequestCryptor.h"
#include "login/codec/tlv/KPLoginTLVDecoder.h"
#include "tests/login/LoginBackendFixture.h"

using LoginEngineSupport::ExchangeOutcome;
using LoginEngineSupport::kHttpLogin;
using LoginEngineSupport::kHttpsLogin;
using LoginEngineSupport::runExchange;

namespace {

class AccountServiceHttpTest : public LoginEngineSupport::LoginBackendFixture { };

// The lifetimes the service grants are set through the control port, and the ticket it hands out
// is the one the delivery service checks, expiring by the server's clock.
TEST_F(AccountServiceHttpTest, TicketLifetimesComeFromTheControlPort)
{
    const auto set
        = control("POST", "/control/account/tickets", { { "refreshInterval", 60 }, { "expiredInterval", 120 } });
    ASSERT_TRUE(set.value("ok", false)) << set.dump();
    // The server's clock stands still, so that the ticket's age is what the test moves it by.
    const int64_t nowMs = control("GET", "/control/clock").value("nowMs", int64_t { 0 });
    ASSERT_TRUE(control("POST", "/control/clock", { { "nowMs", nowMs }, { "frozen", true } }).value("ok", false));
    const ExchangeOutcome outcome = runExchange(command(38), kHttpLogin);
    ASSERT_TRUE(outcome.response) << (outcome.error ? outcome.error->description() : "");
    EXPECT_EQ(outcome.response->refreshInterval(), 60);
    EXPECT_EQ(outcome.response->expiredInterval(), 120);
    ASSERT_TRUE(outcome.response->tgtA2());

    backend::testing::SignedIn signedIn;
    signedIn.pin = *outcome.response->pin();
    signedIn.tgt = KPLoginBase64::base64StringFromData(*outcome.response->tgtA2());
    auto formCode = [&] {
        auto reply = formCall("validatePztAccountRole", signedIn);
        return reply ? backend::testing::parseJson(reply->body).value("code", -1) : -1;
    };
    EXPECT_EQ(formCode(), 0);
    ASSERT_TRUE(control("POST", "/control/clock", { { "advanceMs", 120 * 1000 } }).value("ok", false));
    EXPECT_EQ(formCode(), 0) << "valid until strictly more than the interval has passed";
    ASSERT_TRUE(control("POST", "/control/clock", { { "advanceMs", 1 } }).value("ok", false));
    EXPECT_EQ(formCode(), 2003);

    const nlohmann::json refused[] = {
        { { "expiredInterval", 0 } },
        { { "refreshInterval", "60" } },
        { { "expiredInterval", int64_t { 1 } << 31 } },
        nlohmann::json::array(),
    };
    for (const auto& body : refused) {
        SCOPED_TRACE(body.dump());
        EXPECT_FALSE(control("POST", "/control/account/tickets", body).value("ok", true));
    }
    EXPECT_EQ(control("GET", "/control/account/tickets").value("expiredInterval", 0), 120);
    ASSERT_FALSE(server_->reset());
    EXPECT_EQ(control("GET", "/control/account/tickets").value("expiredInterval", 0), 7 * 24 * 3600);
}

// The certificate authority is made at the first start and kept in the data directory, so that a
// phone which trusts it keeps trusting the service across restarts; a phone trusting another
// authority cannot reach the service over HTTPS and falls back to plain HTTP, as for a refusal.
TEST_F(AccountServiceHttpTest, ServiceCertificateIsCheckedAgainstTheTrustedAuthority)
{
    auto readFile = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::filesystem::path caFile = server_->caFile();
    const std::string ca = readFile(caFile);
    ASSERT_FALSE(ca.empty());
    auto again = backend::TlsMaterial::ensure(caFile.parent_path());
    ASSERT_TRUE(again.hasValue()) << again.error().message;
    EXPECT_EQ(again.value().caCertificate, caFile);
    EXPECT_EQ(readFile(caFile), ca) << "a later start reuses the authority";

    const std::filesystem::path otherDir = dir_ / "other-authority";
    auto other = backend::TlsMaterial::ensure(otherDir);
    ASSERT_TRUE(other.hasValue()) << other.error().message;
    EXPECT_NE(readFile(other.value().caCertificate), ca);

    platform::NetworkHostMap::shared().setTrustedCertificateFile(other.value().caCertificate.string());
    const ExchangeOutcome outcome = runExchange(command(38), kHttpsLogin);
    ASSERT_TRUE(outcome.response) << (outcome.error ? outcome.error->description() : "");
    EXPECT_EQ(commandAttempts(), std::vector<std::string> { "account" });

    platform::NetworkHostMap::shared().setTrustedCertificateFile(caFile.string());
    ASSERT_TRUE(runExchange(command(38), kHttpsLogin).response);
    EXPECT_EQ(commandAttempts(), (std::vector<std::string> { "account", "accountTls" }));
}

// The body travels with a form content type but is no form: a "+" of its Base64 must reach the
// service as "+", not as a space.
TEST_F(AccountServiceHttpTest, ServiceReadsTheBodyRaw)
{
    const KPLoginBytes frame = command(38)->requestData();
    std::optional<std::string> body;
    for (int attempt = 0; attempt < 1000 && !(body && body->find('+') != std::string::npos); ++attempt) {
        const std::string key = KPLoginRequestCryptor::getRandomKeyForTesting(1'420'000'000 + attempt);
        body = KPLoginRequestCryptor::encryptMsg(frame, key);
    }
    ASSERT_TRUE(body && body->find('+') != std::string::npos);
    const std::string key = KPLoginRequestCryptor::decryptRequestMsg(*body)->key;

    auto reply = client(ports_.account)->Post(backend::AccountService::kPath, *body, KPLoginServiceBase::kContentType);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    auto message = KPLoginRequestCryptor::decryptMsg(reply->body, key);
    ASSERT_TRUE(message) << reply->body;
    auto answer = KPLoginTLVDecoder(*message).getResponseInfo();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status(), 0);
    EXPECT_EQ(answer->pin(), "demo_promoter");
}

} // namespace
