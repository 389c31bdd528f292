// The stand-in application's widget gallery driven through the control API only, as the page
// and a script drive it: taps by text and by point, the screens they lead to, and the system
// handlers' requests.

#include "tests/sim/SimulatorFixture.h"

#include "sim/StandInApplication.h"
#include "sim/StandInGallery.h"

namespace sim::testing {
namespace {

using nlohmann::json;

class SimulatorGalleryTest : public SimulatorFixture {
protected:
    void SetUp() override
    {
        SimulatorFixture::SetUp();
        ASSERT_EQ(post("/api/tap", { { "text", StandInGalleryTitle } }).status, 200);
        const auto rows = screen();
        for (const char* row : StandInGalleryRows)
            EXPECT_TRUE(findText(rows, row)) << row;
    }

    void open(const std::string& row)
    {
        const auto reply = post("/api/tap", { { "text", row } });
        ASSERT_EQ(reply.status, 200) << reply.body;
    }

    void back() { ASSERT_EQ(post("/api/tap", { { "text", StandInGalleryTitle } }).status, 200); }

    void tapAt(double x, double y)
    {
        const auto reply = post("/api/tap", { { "x", x }, { "y", y } });
        ASSERT_EQ(reply.status, 200) << reply.body;
    }
};

TEST_F(SimulatorGalleryTest, TabsPopUpAndDialButtonReachTheirScreensAndTheDialler)
{
    open("标签容器");
    auto shown = screen();
    EXPECT_TRUE(findText(shown, "待交接的包裹 1"));
    EXPECT_TRUE(findText(shown, "12")) << "the third tab's badge";
    // The bar draws its titles itself: the second of three tabs is tapped where it is drawn.
    tapAt(160, 64 + 22);
    shown = screen();
    EXPECT_TRUE(findText(shown, "待配送的包裹 1"));
    EXPECT_FALSE(findText(shown, "待交接的包裹 1"));
    EXPECT_TRUE(findText(shown, "当前标签：1"));

    back();
    open("弹出面板");
    open("分享");
    ASSERT_TRUE(findText(screen(), "分享到"));
    tapAt(172 + 25, 390 + 40 + 1 + 25);
    shown = screen();
    EXPECT_TRUE(findText(shown, "已选择：2"));
    EXPECT_FALSE(findText(shown, "分享到")) << "the panel has slid away";

    back();
    open("分享与拨号");
    EXPECT_TRUE(call("GET", "/api/system").json["requests"].empty());
    tapAt(250 + 27, 64 + 150 + 11);
    shown = screen();
    EXPECT_TRUE(findText(shown, "拨号(1)"));
    EXPECT_TRUE(findText(shown, "类型 2 已拨打 1 次"));
    const auto system = call("GET", "/api/system");
    EXPECT_EQ(system.status, 200);
    EXPECT_EQ(system.json["requests"],
        json::parse(R"([{"handler": "dialler", "url": "tel://10086", "source": "fieldlark.simulator.standin"}])"));
}

TEST_F(SimulatorGalleryTest, TheSliderTheSheetAndTheRatingAnswerTaps)
{
    open("滑动标签");
    EXPECT_TRUE(findText(screen(), "热销商品 1"));
    open("促销活动");
    EXPECT_TRUE(findText(screen(), "促销活动 1"));

    back();
    open("操作表");
    open("选择照片");
    EXPECT_EQ(post("/api/alert", { { "title", "从相册选择" } }).status, 200);
    EXPECT_TRUE(findText(screen(), "选择了：从相册选择"));

    back();
    open("提示与评分");
    EXPECT_TRUE(findText(screen(), "评分：2.5"));
    tapAt(20 + 25 * 3 + 10, 64 + 90 + 10);
    EXPECT_TRUE(findText(screen(), "评分：4"));
    open("显示提示");
    EXPECT_TRUE(findText(screen(), "这是一条提示，两秒后淡出"));
}

TEST_F(SimulatorGalleryTest, AFadingNoticeIsOnTheScreenForItsWholeFade)
{
    // The notice fades in over 0.4 s, stays 1.0 s and fades out over 0.5 s. Each reading is timed
    // by the clock before it was asked for and after it came: one that came before the fade-out
    // began must show the notice, one asked for after the fade-out ended must not.
    open("轮播");
    auto& loop = platform::RunLoop::main();
    const auto notice = [](const json& s) {
        return findInScreen(s, [](const json& node) {
            return node["text"].is_string() && node["text"].get<std::string>().starts_with("页面序号");
        });
    };
    const double tapped = loop.monotonicNow();
    const auto reply = post("/api/tap", { { "x", 160 }, { "y", 64 + 50 }, { "wait", false } });
    ASSERT_EQ(reply.status, 200) << reply.body;
    int seen = 0;
    for (double asked = loop.monotonicNow(); asked - tapped < 2.6; asked = loop.monotonicNow()) {
        const auto current = screen();
        const double answered = loop.monotonicNow() - tapped;
        if (answered < 1.35) {
            EXPECT_TRUE(notice(current)) << "at " << answered << " s";
        }
        if (asked - tapped > 1.95) {
            EXPECT_FALSE(notice(current)) << "at " << asked - tapped << " s";
        }
        if (notice(current))
            ++seen;
    }
    EXPECT_GT(seen, 0);
}

} // namespace
} // namespace sim::testing
