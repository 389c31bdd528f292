// The analytics library inside the application on the simulated phone: the demo promoter signed
// in against fieldlark-backend, the virtual clock, the phone's network switched between Wi-Fi, 3G
// and flight mode, and the application ended and launched again by the phone. The home, messages
// and profile tabs report themselves; the tile's click and the later page views go in the way the
// screens hand them over (one shared record, reset and refilled for every report); the rows are
// read back from the library's own file.

#include <gtest/gtest.h>

#include <cmath>

#include <sqlite3.h>

#include "QHMA/MAUtils.h"
#include "QHMA/QHMA.h"
#include "QHMA/QHMAClObject.h"
#include "QHMA/QHMAPVObject.h"
#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"
#include "platform/device/NetworkState.h"
#include "platform/foundation/NSDate.h"
#include "platform/phone/UIWebView.h"
#include "tests/QHMA/QHMATestSupport.h"
#include "tests/app/LoginScreenSupport.h"

namespace {

using fieldlark::test::LoginScreenTest;

struct AnalyticsStoredRow {
    std::string type;
    nlohmann::json data;
};

class AnalyticsRecordingTest : public LoginScreenTest {
protected:
    void SetUp() override
    {
        LoginScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        setNetwork(platform::NetworkState::wifi());
        logInAs("demo_promoter", "fieldlark123");
    }

    void setNetwork(platform::NetworkState state) { phone->device()->network().setState(std::move(state)); }

    // A page view as a screen sends it: the one record, reset and refilled.
    void sendPageView(const std::string& page, const std::string& previous)
    {
        platform::ApplicationContext::Scope scope(appContext());
        fieldlark::test::qhmaSendPageView(record, stored("pin"), page, previous);
    }

    void sendTileClick()
    {
        platform::ApplicationContext::Scope scope(appContext());
        auto click = QHMAClObject::create();
        click->pin = stored("pin");
        click->currentPageParams = "";
        click->clstagParams = "";
        click->currentPageUrl = "home";
        click->clstagDirectionUrl = "cuxiao";
        click->clstagID = "QHcountry_i_201507214|7";
        QHMA::sendClick(click, nullptr);
    }

    // Recording reads the clock when it runs: the test lets it run before time moves on.
    void drain()
    {
        platform::ApplicationContext::Scope scope(appContext());
        QHMA::sharedMA()->operateQueue()->waitUntilAllOperationsAreFinished();
    }

    // Waits for all of the library's queues, then reads its file as any SQLite reader would. The
    // collector's names are not mapped here, so every upload fails, and the failure is written
    // down from the network queue into the same file: a write still under way then would lock
    // this reader out.
    std::vector<AnalyticsStoredRow> storedRows()
    {
        {
            platform::ApplicationContext::Scope scope(appContext());
            fieldlark::test::qhmaSettleQueues();
        }
        std::vector<AnalyticsStoredRow> rows;
        const auto file = appContext()->sandboxRoot() / "Documents" / ".QHMA.sqlite";
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* query = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT type, data FROM performancepv ORDER BY id", -1, &query, nullptr),
            SQLITE_OK);
        while (query && sqlite3_step(query) == SQLITE_ROW) {
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
            const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(query, 1));
            rows.push_back({ type, nlohmann::json::parse(data) });
        }
        sqlite3_finalize(query);
        sqlite3_close(db);
        return rows;
    }

    // Rounded as the library writes its times ("%.0f"): the virtual clock is a sum of seconds in
    // floating point (animations, timers), so its milliseconds may come out as 299.99999..., which
    // a truncation would read as one millisecond less than the stored time.
    std::string nowMilliseconds() const
    {
        return std::to_string(std::llround(platform::NSDate::date().timeIntervalSince1970() * 1000));
    }

    std::shared_ptr<QHMAPVObject> record = QHMAPVObject::create();
};

} // namespace

TEST_F(AnalyticsRecordingTest, TheTabsPageViewsAndATileClickAreStoredWithTheirSession)
{
    // The home tab reported itself when the login showed it; the messages tab reports both lists,
    // the profile its own page.
    drain();
    const std::string firstShown = nowMilliseconds();
    driver->advance(3);
    ASSERT_TRUE(driver->tap(tabButton("消息"))) << driver->lastError();
    ASSERT_TRUE(driver->settle());
    drain();
    driver->advance(2);
    ASSERT_TRUE(driver->tap(tabButton("我"))) << driver->lastError();
    ASSERT_TRUE(driver->settle());
    sendTileClick();

    auto rows = storedRows();
    ASSERT_EQ(rows.size(), 5u);
    auto home = rows[0].data;
    EXPECT_EQ(rows[0].type, "pv");
    const std::string sessionTime = home.value("vct", "");
    ASSERT_TRUE(home.contains("ctm"));
    EXPECT_LE(std::stoll(home["ctm"].get<std::string>()), std::stoll(firstShown));
    home.erase("ctm");
    EXPECT_EQ(home,
        (nlohmann::json { { "typ", "pv" }, { "ctp", "home" }, { "ref", "login" }, { "pin", "demo_promoter" },
            { "pid", "t0N9aeHHoivmiep34CXuhP==" }, { "seq", "1" }, { "vts", "1" }, { "nty", "WIFI" },
            { "fst", sessionTime }, { "pst", sessionTime }, { "vct", sessionTime } }));
    const char* pages[] = { "xiaoxi1", "xiaoxi2", "wode" };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(pages[i]);
        EXPECT_EQ(rows[i + 1].data["ctp"], pages[i]);
        EXPECT_EQ(rows[i + 1].data["ref"], "home");
        EXPECT_EQ(rows[i + 1].data["seq"], std::to_string(i + 2));
    }
    EXPECT_EQ(rows[4].type, "cl");
    EXPECT_EQ(rows[4].data,
        (nlohmann::json { { "typ", "cl" }, { "cls", "QHcountry_i_201507214|7" }, { "ctp", "home" }, { "tar", "cuxiao" },
            { "pin", "demo_promoter" }, { "pid", "t0N9aeHHoivmiep34CXuhP==" }, { "seq", "4" },
            { "ctm", nowMilliseconds() }, { "vts", "1" }, { "nty", "WIFI" } }));

    // The network each report went out on.
    setNetwork(platform::NetworkState::cellular(platform::CTRadioAccessTechnologyWCDMA));
    sendPageView("home", "login");
    drain();
    setNetwork(platform::NetworkState::offline());
    sendPageView("home", "login");
    rows = storedRows();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[5].data["nty"], "3G");
    EXPECT_FALSE(rows[6].data.contains("nty"));

    // A web page of the application gets the session as the launch configured it.
    {
        platform::ApplicationContext::Scope scope(appContext());
        const auto webView = platform::UIWebView::create();
        QHMA::setUTMParam(webView, std::string("http://127.0.0.1/promotion"), stored("pin"));
        ASSERT_EQ(webView->evaluatedScripts().size(), 1u);
        const std::string script = webView->evaluatedScripts()[0];
        const std::string prefix = "var __clsparam='";
        ASSERT_EQ(script.rfind(prefix, 0), 0u);
        const auto param = nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 2));
        EXPECT_EQ(param["pre_session"], MAUtils::getOpenUDID() + "|1");
        EXPECT_EQ(param["pre_seq"], "6");
        EXPECT_EQ(param["pinid"], "t0N9aeHHoivmiep34CXuhP==");
        EXPECT_EQ(param["pre_app"], "HL0731_201506|1.0.0|IOS 8.1.2");
    }

    // Ended and launched again by the phone: the rows stay, the visit counts, the previous
    // session is this one and the numbering starts again.
    setNetwork(platform::NetworkState::wifi());
    phone->terminateApplication(FieldlarkApplication::bundleIdentifier);
    ASSERT_FALSE(isRunning());
    driver->advance(60);
    launch();
    ASSERT_TRUE(app);
    sendPageView("home", "login");
    rows = storedRows();
    ASSERT_EQ(rows.size(), 8u);
    const auto& relaunched = rows.back().data;
    EXPECT_EQ(relaunched["vts"], "2");
    EXPECT_EQ(relaunched["pst"], sessionTime);
    EXPECT_EQ(relaunched["fst"], sessionTime);
    EXPECT_EQ(relaunched["vct"], nowMilliseconds());
    EXPECT_EQ(relaunched["seq"], "1");
}
