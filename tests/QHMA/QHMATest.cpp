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

// A caller may reset and reuse its record right after handing it over (the shared records are
// reset at every fetch): what the library keeps is what the record held at the call.
TEST_F(QHMATest, RecordsAreCopiedWhenHandedOver)
{
    auto pv = QHMAPVObject::create();
    pv->currentPageUrl = "HomePage";
    pv->lat = "39.9";
    QHMA::sendPagePv(pv, nullptr);
    pv->currentPageUrl = "MinePage";
    pv->lat = std::nullopt;
    auto click = QHMAClObject::create();
    click->clstagID = "home_tile_1";
    QHMA::sendClick(click, nullptr);
    click->clstagID = "home_tile_2";
    QHMA::sendClick(click, nullptr);
    QHMA::sendPagePv(nullptr, nullptr);

    const auto pageViews = QHMA::pendingPageViews();
    ASSERT_EQ(pageViews.size(), 1u);
    EXPECT_NE(pageViews[0], pv) << "the library holds its own copy";
    EXPECT_EQ(pageViews[0]->currentPageUrl, "HomePage");
    EXPECT_EQ(pageViews[0]->lat, "39.9");
    const auto clicks = QHMA::pendingClicks();
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0]->clstagID, "home_tile_1");
    EXPECT_EQ(clicks[1]->clstagID, "home_tile_2");
    EXPECT_EQ(QHMA::callsForTesting(),
        (std::vector<std::string> { "sendPagePv:params:", "sendClick:params:", "sendClick:params:", "sendPagePv:params:" }));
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
