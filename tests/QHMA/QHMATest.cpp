#include "QHMA/QHMA.h"

#include <gtest/gtest.h>

#include "QHMA/QHMAClObject.h"
#include "QHMA/QHMAPVObject.h"
#include "tests/support/FreshApplicationContext.h"

namespace {

// Each test is an application process of its own, so the facade starts with nothing.
class QHMATest : public ::testing::Test {
protected:
    FreshApplicationContext application;
};

} // namespace

TEST_F(QHMATest, TheLaunchSettingsAreKeptAndStartingCountsTheVisit)
{
    std::vector<std::string> observed;
    QHMA::setCallObserverForTesting([&](std::string_view call) { observed.emplace_back(call); });
    QHMA::setAppVersionBundle(std::string("1.0.0"));
    QHMA::setDebugMode(false);
    QHMA::startAppID(std::string("HL0731_201506"));
    QHMA::setAppOsPlant(std::string("iphone"));
    QHMA::setAppChannel(std::string("qihuai"));
    QHMA::setAppVersionBuild(std::nullopt);

    const auto settings = QHMA::settings();
    EXPECT_EQ(settings.appVersionBundle, "1.0.0");
    EXPECT_EQ(settings.appID, "HL0731_201506");
    EXPECT_EQ(settings.appOsPlant, "iphone");
    EXPECT_EQ(settings.appChannel, "qihuai");
    EXPECT_FALSE(settings.appVersionBuild);
    EXPECT_EQ(QHMA::startCount(), 1);
    EXPECT_EQ(observed, QHMA::callsForTesting());
    EXPECT_EQ(observed.size(), 6u);
}

// The library reads a record when it stores it, not when it is handed over: a screen that reuses
// its record sees its later changes in what the library holds.
TEST_F(QHMATest, RecordsAreHeldNotCopied)
{
    auto pv = QHMAPVObject::create();
    pv->currentPageUrl = "HomePage";
    QHMA::sendPagePv(pv, nullptr);
    pv->currentPageUrl = "MinePage";
    auto click = QHMAClObject::create();
    click->clstagID = "home_tile_1";
    QHMA::sendClick(click, nullptr);
    QHMA::sendPagePv(nullptr, nullptr);

    ASSERT_EQ(QHMA::pendingPageViews().size(), 1u);
    EXPECT_EQ(QHMA::pendingPageViews()[0]->currentPageUrl, "MinePage");
    ASSERT_EQ(QHMA::pendingClicks().size(), 1u);
    EXPECT_EQ(QHMA::pendingClicks()[0]->clstagID, "home_tile_1");
    EXPECT_EQ(QHMA::callsForTesting(),
        (std::vector<std::string> { "sendPagePv:params:", "sendClick:params:", "sendPagePv:params:" }));
}

// The facade's state is its application's: another application's process sees none of it, and
// ending that process releases the records it was handed.
TEST_F(QHMATest, EachApplicationProcessHasItsOwnFacade)
{
    QHMA::startAppID(std::string("first"));
    auto pv = QHMAPVObject::create();
    const std::weak_ptr<QHMAPVObject> held = pv;
    {
        FreshApplicationContext other;
        EXPECT_EQ(QHMA::startCount(), 0);
        EXPECT_TRUE(QHMA::callsForTesting().empty());
        EXPECT_FALSE(QHMA::settings().appID);
        QHMA::startAppID(std::string("second"));
        QHMA::sendPagePv(pv, nullptr);
        EXPECT_EQ(QHMA::settings().appID, "second");
    }
    pv.reset();
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(QHMA::settings().appID, "first");
    EXPECT_EQ(QHMA::startCount(), 1);
    EXPECT_TRUE(QHMA::pendingPageViews().empty());
    EXPECT_EQ(QHMA::callsForTesting(), std::vector<std::string> { "startAppID:" });
}
