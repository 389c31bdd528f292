#include "sim/NatterStatsDemo.h"

#include <memory>

#include "natter/stat/STANTO.h"
#include "natter/stat/STANTOAppMonitorStat.h"
#include "natter/stat/STANTOStore.h"

namespace sim {

namespace {

constexpr char kDemoPage[] = "纳特接口";

std::string waitingText() { return "待发送 " + std::to_string(STANTOStore::getInstance()->storedEventCount()); }

} // namespace

const std::vector<NatterStatsDemoAction>& natterStatsDemoActions()
{
    static const std::vector<NatterStatsDemoAction> actions = {
        { "页面开始",
            [] {
                STANTO::trackPageViewBegin(std::string(kDemoPage));
                return std::string("已开始 ") + kDemoPage;
            } },
        { "页面结束",
            [] {
                STANTO::trackPageViewEnd(std::string(kDemoPage));
                return std::string("已结束 ") + kDemoPage;
            } },
        { "自定义事件",
            [] {
                STANTO::trackCustomEvent(std::string("demo_custom"), nlohmann::json::array({ "a", 1 }));
                return std::string("demo_custom");
            } },
        { "键值事件",
            [] {
                STANTO::trackCustomKeyValueEvent(std::string("demo_kv"), nlohmann::json { { "from", "demo" } });
                return std::string("demo_kv");
            } },
        { "计时开始",
            [] {
                STANTO::trackCustomEventBegin(std::string("demo_timed"), std::nullopt);
                return std::string("demo_timed 开始");
            } },
        { "计时结束",
            [] {
                STANTO::trackCustomEventEnd(std::string("demo_timed"), std::nullopt);
                return std::string("demo_timed 结束");
            } },
        { "错误",
            [] {
                STANTO::trackError(std::string("演示错误"));
                return std::string("演示错误");
            } },
        { "异常",
            [] {
                STANTO::trackException(STANTOException { "NSRangeException", "演示异常", { "0 fieldlark 0x1000" } });
                return std::string("NSRangeException");
            } },
        { "账号",
            [] {
                STANTO::reportAccount(std::string("demo_promoter"), 1, std::string("demo"));
                return std::string("demo_promoter");
            } },
        { "KW号",
            [] {
                STANTO::reportKW(std::string("10001"));
                return std::string("10001");
            } },
        { "监控记录",
            [] {
                auto stat = std::make_shared<STANTOAppMonitorStat>();
                stat->interface = "demo.interface";
                stat->requestPackageSize = 128;
                stat->responsePackageSize = 512;
                stat->consumedMilliseconds = 35;
                STANTO::reportAppMonitorStat(stat);
                return std::string("demo.interface");
            } },
        { "游戏用户",
            [] {
                STANTO::trackGameUser(std::string("player-1"), std::string("world-1"), std::string("7"));
                return std::string("player-1");
            } },
        { "提交缓存",
            [] {
                STANTO::commitCachedStats(-1);
                return waitingText();
            } },
        { "结束会话",
            [] {
                STANTO::stopSession();
                return std::string("会话已结束");
            } },
    };
    return actions;
}

} // namespace sim
