/*
 * Tests the QHMA entry points over whole launches: the settings kept on the shared instance, visit
 * and session counters in user defaults, page view and click records turning into stored rows,
 * campaign data, the script handed to web pages, records' dictionary forms, network abnormal
 * reports and the instance's lifetime per process. Each test starts on a fresh sandbox with the
 * virtual clock at kQHMATestStart and Wi-Fi. relaunch ends the launch and starts another on the
 * same sandbox, so defaults and the database carry over between them. Recordings pass through the
 * operation queue, so tests call qhmaDrain before reading rows. Some tests hold that queue with a
 * blocking operation to show what is captured at call time.
 */
#include "QHMA/QHMA.h"

#include <gtest/gtest.h>

#include <future>

#include "QHMA/MAStrategy.h"
#include "QHMA/MAUtils.h"
#include "QHMA/QHMAClObject.h"
#include "QHMA/QHMAPVObject.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/phone/UIWebView.h"
#include "tests/QHMA/QHMATestSupport.h"

namespace {

using namespace fieldlark::test;

// The value is in seconds, while the defaults and rows keep milliseconds, so it shows there as
// 1767225600000.
constexpr double kQHMATestStart = 1767225600.0; // 2026-01-01 00:00 UTC

// One launch of an application on Wi-Fi with the main loop's virtual clock at kQHMATestStart;
// `relaunch` ends it and starts the next on the same sandbox.
class QHMATest : public ::testing::Test {
protected:
    QHMATest()
    {
        platform::RunLoop::main().useVirtualClockForTesting(kQHMATestStart);
        qhmaSetNetwork(platform::NetworkState::wifi());
        launch = std::make_unique<QHMALaunch>(sandbox.path());
    }

    ~QHMATest() override
    {
        launch.reset();
        qhmaSetNetwork(platform::NetworkState());
        platform::RunLoop::main().resetForTesting();
    }

    void relaunch()
    {
        // The old launch is ended before the next one starts, so only one launch is ever live on
        // the sandbox.
        launch.reset();
        launch = std::make_unique<QHMALaunch>(sandbox.path());
    }

    static std::string defaultsText(const std::string& key)
    {
        // "absent" lets a comparison tell a missing default from an empty one.
        return MAUtils::getUserDefaultValueWithKey(key).value_or("absent");
    }

    static std::shared_ptr<QHMAPVObject> pageView(const std::string& page)
    {
        auto pv = QHMAPVObject::create();
        pv->currentPageUrl = page;
        // Every page view built here carries this pin, so rows and scripts show the id derived
        // from it.
        pv->pin = "demo_promoter";
        return pv;
    }

    TemporaryDirectory sandbox;
    std::unique_ptr<QHMALaunch> launch;
};

// The text a page reads from a single-quoted script literal.
std::string qhmaTestReadLiteral(const std::string& script, const std::string& prefix)
{
    // rfind starting at 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(script.rfind(prefix, 0), 0u) << script;
    EXPECT_GE(script.size(), prefix.size() + 2);
    EXPECT_EQ(script.substr(script.size() - 2), "';");
    const std::string body = script.substr(prefix.size(), script.size() - prefix.size() - 2);
    std::string text;
    for (std::size_t i = 0; i < body.size(); ++i) {
        EXPECT_NE(body[i], '\n') << "a raw line break ends the literal";
        EXPECT_NE(body[i], '\'') << "an unescaped quote ends the literal";
        if (body[i] != '\\') {
            text += body[i];
            continue;
        }
        // at() throws when a backslash is the last character, so a cut-off escape fails the test
        // instead of reading past the body.
        const char next = body.at(++i);
        if (next == 'n')
            text += '\n';
        else if (next == 'r')
            text += '\r';
        else if (next == 'u') {
            const std::string code = body.substr(i + 1, 4);
            text += code == "2028" ? "\xE2\x80\xA8" : "\xE2\x80\xA9";
            i += 4;
        } else
            text += next;
    }
    return text;
}

} // namespace

TEST_F(QHMATest, TheLaunchSettingsAreKeptAndEveryCallObserved)
{
    std::vector<std::string> observed;
    // The observer records the name of each configuration call as it is made.
    QHMA::setCallObserverForTesting([&](std::string_view call) { observed.emplace_back(call); });
    QHMA::setAppVersionBundle(std::string("1.0.0"));
    QHMA::setDebugMode(false);
    QHMA::startAppID(std::string("HL0731_201506"));
    QHMA::setAppOsPlant(std::string("iphone"));
    QHMA::setAppChannel(std::string("qihuai"));
    // A missing build leaves both the build and the version code unset.
    QHMA::setAppVersionBuild(std::nullopt);

    const auto analytics = QHMA::sharedMA();
    EXPECT_EQ(analytics->appVersion(), "1.0.0");
    EXPECT_EQ(analytics->projectID(), "HL0731_201506");
    EXPECT_EQ(analytics->osPlant(), "iphone");
    EXPECT_EQ(analytics->channel(), "qihuai");
    EXPECT_FALSE(analytics->appVersionBuild());
    EXPECT_FALSE(analytics->appVersionCode());
    EXPECT_FALSE(QHMA::getDebugMode());
    // Six calls produce six names, in call order, each ending in a colon.
    EXPECT_EQ(observed,
        (std::vector<std::string> { "setAppVersionBundle:", "setDebugMode:", "startAppID:", "setAppOsPlant:",
            "setAppChannel:", "setAppVersionBuild:" }));
    EXPECT_EQ(analytics->operateQueue()->name(), "com.qh.opqueue.MA");
    EXPECT_EQ(analytics->startupOperateQueue()->name(), "com.qh.startupopqueue.MA");
    EXPECT_EQ(analytics->networkQueue()->name(), "com.qh.queue.MA");
    // The operation queue runs one operation at a time, which keeps recordings in call order.
    EXPECT_EQ(analytics->operateQueue()->maxConcurrentOperationCount(), 1);
    EXPECT_TRUE(std::filesystem::exists(sandbox.path() / "Documents" / ".QHMA.sqlite"));
}

TEST_F(QHMATest, StartingCountsVisitsAndKeepsTheSessionTimes)
{
    // The first start counts visit 1 and sets all three session times to the start, 1767225600 s ×
    // 1000.
    QHMA::startAppID(std::string("key"));
    EXPECT_EQ(defaultsText("MA_sdk_visit_times"), "1");
    EXPECT_EQ(defaultsText("MA_sdk_cur_session_time"), "1767225600000");
    EXPECT_EQ(defaultsText("MA_sdk_pre_session_time"), "1767225600000");
    EXPECT_EQ(defaultsText("MA_sdk_first_session_time"), "1767225600000");
    // The session text is the device id and the visit count joined by "|".
    EXPECT_EQ(QHMA::curSession(), MAUtils::getOpenUDID() + "|1");

    relaunch();
    // After 90.5 s the current session time becomes 1767225690500. The previous time takes the old
    // current one, 1767225600000, and the first time never moves.
    platform::RunLoop::main().advance(90.5);
    QHMA::startAppID(std::string("key"));
    EXPECT_EQ(defaultsText("MA_sdk_visit_times"), "2");
    EXPECT_EQ(defaultsText("MA_sdk_pre_session_time"), "1767225600000");
    EXPECT_EQ(defaultsText("MA_sdk_cur_session_time"), "1767225690500");
    EXPECT_EQ(defaultsText("MA_sdk_first_session_time"), "1767225600000");

    // A counter below 1 stays as it is.
    MAUtils::setUserDefaultValue("0", "MA_sdk_visit_times");
    QHMA::startAppID(std::string("key"));
    QHMA::startAppID(std::string("key"));
    EXPECT_EQ(defaultsText("MA_sdk_visit_times"), "0");
    EXPECT_EQ(QHMA::curSquenceNum(), "0");
}

TEST_F(QHMATest, PageViewsAreNumberedInCallOrderAndStoredWithTheirSession)
{
    QHMA::startAppID(std::string("key"));
    // Three page views take seq 1, 2 and 3. The click that follows carries "3", so a click takes
    // the current sequence without advancing it.
    for (const char* page : { "home", "xiaoxi", "wode" })
        QHMA::sendPagePv(pageView(page), nullptr);
    auto click = QHMAClObject::create();
    click->currentPageUrl = "home";
    click->clstagID = "QHcountry_i_201507214|7";
    click->clstagDirectionUrl = "cuxiao";
    QHMA::sendClick(click, nullptr);
    qhmaDrain();

    const auto rows = qhmaStoredRows();
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].type, "pv");
        EXPECT_EQ(rows[i].occurTime, 1767225600);
        EXPECT_EQ(rows[i].data["seq"], std::to_string(i + 1));
    }
    // A page view row holds exactly these eleven keys; record fields left empty do not appear.
    EXPECT_EQ(qhmaKeys(rows[0].data),
        (std::vector<std::string> { "ctm", "ctp", "fst", "nty", "pid", "pin", "pst", "seq", "typ", "vct", "vts" }));
    EXPECT_EQ(rows[0].data["pid"], "t0N9aeHHoivmiep34CXuhP==");
    EXPECT_EQ(rows[0].data["ctm"], "1767225600000");
    EXPECT_EQ(rows[0].data["nty"], "WIFI");
    EXPECT_EQ(rows[0].data["vts"], "1");
    EXPECT_EQ(rows[0].data["fst"], "1767225600000");
    EXPECT_EQ(rows[3].type, "cl");
    EXPECT_EQ(rows[3].data,
        (nlohmann::json { { "typ", "cl" }, { "ctp", "home" }, { "cls", "QHcountry_i_201507214|7" }, { "tar", "cuxiao" },
            { "seq", "3" }, { "ctm", "1767225600000" }, { "vts", "1" }, { "nty", "WIFI" } }));
    EXPECT_EQ(QHMA::sharedMA()->sendChecksForTesting() >= 1, true);
}

TEST_F(QHMATest, DroppedAndEmptyReportsStillCountPageViews)
{
    QHMA::startAppID(std::string("key"));
    // With sending disabled, both records are dropped, but the page view still moves the sequence
    // to "1".
    QHMA::sharedMA()->performancePVStrategy()->setIsSendEnabled(false);
    QHMA::sendPagePv(pageView("home"), nullptr);
    QHMA::sendClick(QHMAClObject::create(), nullptr);
    qhmaDrain();
    EXPECT_TRUE(qhmaStoredRows().empty());
    EXPECT_EQ(QHMA::curSquenceNum(), "1");

    // No record is no report; a record whose fields were all cleared still says it is a page view.
    QHMA::sharedMA()->performancePVStrategy()->setIsSendEnabled(true);
    auto cleared = QHMAPVObject::create();
    cleared->currentPageUrl = "";
    // A null record stores nothing yet still takes sequence 2. The cleared record is stored with
    // seq "3" and only its generated fields and type.
    QHMA::sendPagePv(nullptr, nullptr);
    QHMA::sendPagePv(cleared, nullptr);
    qhmaDrain();
    const auto rows = qhmaStoredRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(qhmaKeys(rows[0].data),
        (std::vector<std::string> { "ctm", "fst", "nty", "pst", "seq", "typ", "vct", "vts" }));
    EXPECT_EQ(rows[0].data["seq"], "3");
}

TEST_F(QHMATest, ParamsAreTextsAndTheRecordsOwnFieldsWin)
{
    QHMA::startAppID(std::string("key"));
    // Params become texts: 12 gives "12", 0.5 gives "0.5", true gives "1" and null gives an empty
    // text, which is then filtered out. The record's own ctp beats the ctp in params.
    QHMA::sendPagePv(pageView("home"),
        { { "ctp", "params page" }, { "count", 12 }, { "ratio", 0.5 }, { "flag", true }, { "none", nullptr } });
    // Params replace the generated seq and vts, so the row shows "99" and "7".
    QHMA::sendPagePv(pageView("wode"), { { "seq", "99" }, { "vts", "7" } });
    qhmaDrain();
    const auto rows = qhmaStoredRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].data["ctp"], "home");
    EXPECT_EQ(rows[0].data["count"], "12");
    EXPECT_EQ(rows[0].data["ratio"], "0.5");
    EXPECT_EQ(rows[0].data["flag"], "1");
    EXPECT_FALSE(rows[0].data.contains("none")) << "nil params are empty texts, which the filter drops";
    EXPECT_EQ(rows[1].data["seq"], "99");
    EXPECT_EQ(rows[1].data["vts"], "7");
}

// The screens reset and refill one shared record for every report: each report keeps what the
// record held when it was handed over, however late recording runs.
TEST_F(QHMATest, ARecordIsTakenWhenItIsHandedOver)
{
    QHMA::startAppID(std::string("key"));
    std::promise<void> release;
    // Holding the queue makes both sends wait. The rows still differ, so each send took its own
    // copy of the record when it was called.
    QHMA::sharedMA()->operateQueue()->addOperationWithBlock([held = release.get_future().share()] { held.wait(); });

    auto shared = pageView("home");
    QHMA::sendPagePv(shared, nullptr);
    shared->currentPageUrl = "wode";
    shared->previousPageUrl = "home";
    QHMA::sendPagePv(shared, nullptr);
    // Emptying the record after the second send does not reach the second row.
    shared->currentPageUrl = "";
    release.set_value();
    qhmaDrain();

    const auto rows = qhmaStoredRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].data["ctp"], "home");
    EXPECT_FALSE(rows[0].data.contains("ref"));
    EXPECT_EQ(rows[0].data["seq"], "1");
    EXPECT_EQ(rows[1].data["ctp"], "wode");
    EXPECT_EQ(rows[1].data["ref"], "home");
    EXPECT_EQ(rows[1].data["seq"], "2");
}

TEST_F(QHMATest, CampaignDataMergesAndOnlyItsCampaignFieldsAreKept)
{
    QHMA::startAppID(std::string("key"));
    // The number 5 becomes "5". Of the remaining keys, channel goes to reserveData while refer
    // does not.
    QHMA::setUTM({ { "usc", "weixin" }, { "ucp", "summer" }, { "umd", "share" }, { "utr", 5 }, { "adk", "k" },
        { "ads", "s" }, { "pre_session", "abc|3" }, { "pre_seq", "4" }, { "refer", "x" }, { "channel", "c1" } });
    auto campaign = QHMA::sharedMA()->utmObject();
    EXPECT_EQ(campaign.utmTerm, "5");
    EXPECT_EQ(campaign.reserveData, (nlohmann::json { { "channel", "c1" } })) << "refer is not campaign data";

    // Only "usc": the other three campaign fields are cleared; "adk" alone leaves the pair.
    QHMA::setUTM({ { "usc", "qq" }, { "adk", "other" } });
    campaign = QHMA::sharedMA()->utmObject();
    EXPECT_EQ(campaign.utmSource, "qq");
    EXPECT_FALSE(campaign.utmCampaign);
    EXPECT_EQ(campaign.adk, "k");
    EXPECT_EQ(campaign.ads, "s");
    EXPECT_EQ(campaign.preSession, "");
    EXPECT_FALSE(campaign.reserveData);
    // The dictionary always has these eight keys, with empty texts where values are missing.
    EXPECT_EQ(campaign.dictionary(),
        (nlohmann::json { { "usc", "qq" }, { "ucp", "" }, { "umd", "" }, { "utr", "" }, { "adk", "k" }, { "ads", "s" },
            { "psn", "" }, { "psq", "" } }));

    QHMA::setUTM({ { "usc", "qq" }, { "pre_session", "abc|3" }, { "channel", "c2" } });
    QHMA::sendPagePv(pageView("home"), nullptr);
    qhmaDrain();
    auto rows = qhmaStoredRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].data["usc"], "qq");
    // Empty campaign fields are dropped from the row, while psn and the reserveData entry channel
    // are merged into it.
    EXPECT_FALSE(rows[0].data.contains("ucp")) << "empty campaign fields leave with the filter";
    EXPECT_EQ(rows[0].data["psn"], "abc|3");
    EXPECT_EQ(rows[0].data["channel"], "c2");

    // The next launch brings back the campaign fields and the pair, not the session, sequence or
    // other entries.
    relaunch();
    QHMA::startAppID(std::string("key"));
    campaign = QHMA::sharedMA()->utmObject();
    EXPECT_EQ(campaign.utmSource, "qq");
    EXPECT_EQ(campaign.utmCampaign, "");
    EXPECT_EQ(campaign.adk, "k");
    EXPECT_EQ(campaign.preSession, "");
    EXPECT_FALSE(campaign.reserveData);
}

TEST_F(QHMATest, WebPagesReadTheCampaignParametersExactly)
{
    QHMA::setAppVersionBundle(std::string("1.0.0"));
    QHMA::startAppID(std::string("HL0731_201506"));
    QHMA::sendPagePv(pageView("home"), nullptr);
    qhmaDrain();
    const auto webView = platform::UIWebView::create();
    // The address mixes quotes, a backslash, a newline, U+2028 and a slash, to exercise every
    // escape the reader undoes.
    const std::string address = "http://127.0.0.1/page?q='x'&p=a\\b\nline\xE2\x80\xA8 end/";
    QHMA::setUTMParam(webView, address, std::string("demo_promoter"));
    // A missing address and pin arrive in the script as the text "(null)".
    QHMA::setUTMParam(webView, std::nullopt, std::nullopt);

    ASSERT_EQ(webView->evaluatedScripts().size(), 2u);
    const std::string prefix = "var __clsparam='";
    auto parsed = platform::NSJSONSerialization::JSONObjectWithData(
        qhmaTestReadLiteral(webView->evaluatedScripts()[0], prefix));
    ASSERT_TRUE(parsed.hasValue());
    // pre_session is the session of visit 1 and pre_seq is the sequence after one page view.
    // pre_app joins project, version and OS text with "|".
    const nlohmann::json expected = { { "pre_session", MAUtils::getOpenUDID() + "|1" }, { "pre_seq", "1" },
        { "refer", address }, { "pin", "demo_promoter" }, { "pinid", "t0N9aeHHoivmiep34CXuhP==" },
        { "pre_app", "HL0731_201506|1.0.0|IOS 8.1.2" } };
    EXPECT_EQ(parsed.value(), expected);

    parsed = platform::NSJSONSerialization::JSONObjectWithData(
        qhmaTestReadLiteral(webView->evaluatedScripts()[1], prefix));
    ASSERT_TRUE(parsed.hasValue());
    EXPECT_EQ(parsed.value()["refer"], "(null)");
    EXPECT_EQ(parsed.value()["pin"], "(null)");
    EXPECT_EQ(parsed.value()["pinid"], MAUtils::getPinID("(null)"));
}

TEST_F(QHMATest, RecordsGiveTheirDictionaryForms)
{
    // The number 3 for ref is read as "3", and a field not given reads as an empty text.
    auto pv = QHMAPVObject::initWihtDictionary({ { "ctp", "home" }, { "ref", 3 }, { "pin", "p" } });
    EXPECT_EQ(pv->currentPageUrl, "home");
    EXPECT_EQ(pv->previousPageUrl, "3");
    EXPECT_EQ(pv->lon, "");
    // An unset lon shows as "(null)" in the 14-key page view form. getSafeDictionary drops both
    // that and the empty texts, which leaves four keys.
    pv->lon = std::nullopt;
    const auto form = pv->dictionary();
    EXPECT_EQ(form["typ"], "pv");
    EXPECT_EQ(form["lon"], "(null)");
    EXPECT_EQ(form["ldt"], "");
    EXPECT_EQ(form.size(), 14u);
    EXPECT_EQ(QHMA::getSafeDictionary(form),
        (nlohmann::json { { "typ", "pv" }, { "ctp", "home" }, { "ref", "3" }, { "pin", "p" } }));

    const auto click = QHMAClObject::initWihtDictionary({ { "cls", "QHcountry_i_201507214|7" }, { "tar", "cuxiao" } });
    EXPECT_EQ(click->clstagID, "QHcountry_i_201507214|7");
    // A click's dictionary form always has 10 keys, whatever the record was built from.
    EXPECT_EQ(click->dictionary().size(), 10u);
    EXPECT_EQ(click->dictionary()["tar"], "cuxiao");
    EXPECT_EQ(QHUTMObject::initWihtDictionary({ { "adk", "k" } }).dictionary(),
        (nlohmann::json { { "psn", "" }, { "psq", "" } }))
        << "adk without ads gives neither";
    // A null gives an empty text, and an integer gives its decimal digits.
    EXPECT_EQ(QHMA::wrapString(nullptr), "");
    EXPECT_EQ(QHMA::wrapString(1436112000000LL), "1436112000000");
}

TEST_F(QHMATest, NetworkAbnormalReportsCarryTheirNetworkInLowerCase)
{
    // On WCDMA, net_type is "3g" and errCode 2 becomes "2". The empty report stores no row, and
    // offline gives an empty net_type.
    qhmaSetNetwork(platform::NetworkState::cellular(platform::CTRadioAccessTechnologyWCDMA));
    QHMA::sendNetworkAbnormalData({ { "errCode", 2 }, { "errMsg", "timeout" } });
    QHMA::sendNetworkAbnormalData(nlohmann::json::object());
    qhmaDrain();
    qhmaSetNetwork(platform::NetworkState::offline());
    QHMA::sendNetworkAbnormalData({ { "errCode", "3" } });
    qhmaDrain();
    const auto rows = qhmaStoredRows(QHMA::kNetworkAbnormalTable);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].data, (nlohmann::json { { "errCode", "2" }, { "errMsg", "timeout" }, { "net_type", "3g" } }));
    EXPECT_EQ(rows[1].data, (nlohmann::json { { "errCode", "3" }, { "net_type", "" } }));
}

// The instance is its process's: another process sees none of it, and ending a process destroys
// it (its database closed) and drops what it left queued; the next launch starts afresh on the
// rows that were written.
TEST_F(QHMATest, EachProcessHasItsOwnInstanceAndEndingItClosesTheStore)
{
    QHMA::startAppID(std::string("first"));
    QHMA::sendPagePv(pageView("home"), nullptr);
    qhmaDrain();
    {
        TemporaryDirectory otherSandbox;
        // A launch on another sandbox gets its own instance, with no project id and no rows from
        // the first.
        QHMALaunch other(otherSandbox.path());
        EXPECT_FALSE(QHMA::sharedMA()->projectID());
        EXPECT_TRUE(qhmaStoredRows().empty());
    }
    EXPECT_EQ(QHMA::sharedMA()->projectID(), "first");

    // A weak pointer lets the test see the instance being destroyed without keeping it alive.
    std::weak_ptr<QHMA> ended = QHMA::sharedMA();
    std::promise<void> release;
    QHMA::sharedMA()->operateQueue()->addOperationWithBlock([held = release.get_future().share()] { held.wait(); });
    QHMA::sendPagePv(pageView("never"), nullptr);
    // The launch ends while the queue is held, so the queued "never" page view is dropped. The
    // instance is gone once the blocking operation is released.
    launch->context()->end();
    release.set_value();
    EXPECT_TRUE(ended.expired());

    relaunch();
    QHMA::startAppID(std::string("first"));
    const auto rows = qhmaStoredRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].data["ctp"], "home");
    // The next launch finds only the "home" row and starts its sequence at "0".
    EXPECT_EQ(QHMA::curSquenceNum(), "0");
}
