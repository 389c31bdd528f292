/*
 * Seeds the message and task screens in three steps: the reject reasons, then both notice channels
 * through NoticeStore, then each promoter's delivery and pickup tasks through TaskStore. Notice
 * and task times are offsets from world.nowMs, and account ids come from world.promoters, so
 * promoters must already be in the world. Names, places, phone numbers and amounts are drawn from
 * the world in the order of these calls.
 */
#include "backend/demo/DemoMessages.h"

#include "backend/core/ChinaTime.h"
#include "backend/delivery/NoticeStore.h"
#include "backend/delivery/TaskStore.h"

namespace backend {
namespace {

// The LL suffix keeps the product, and every multiple of it below, in 64 bits.
constexpr int64_t kHourMs = 3600LL * 1000;
using ChinaTime::kDayMs;

void seedReasons(SQLite::Database& db)
{
    static const std::vector<std::pair<int, const char*>> reasons
        = { { 1, "客户拒收" }, { 2, "地址错误" }, { 3, "联系不上收货人" }, { 4, "商品破损" }, { 5, "其他原因" } };
    SQLite::Statement q(db, "INSERT INTO reject_reasons (type_code, type_name, sort) VALUES (?,?,?)");
    // Sort follows table order, starting from 0.
    int sort = 0;
    for (const auto& [code, name] : reasons) {
        q.bind(1, code);
        q.bind(2, name);
        q.bind(3, sort++);
        q.exec();
        q.reset();
    }
}

void seedNotices(SQLite::Database& db, DemoWorld& world)
{
    struct N {
        int channel, type;
        const char* title;
        const char* text;
        const char* image;
        int64_t ageMs;
        bool top;
        // An index into world.promoters.
        int promoter; // index into world.promoters, -1 for everyone
    };
    // The lists put pinned notices first and the rest newest first; each pinned notice is the
    // newest of its list, so a list reads newest first from the top.
    const std::vector<N> notices = {
        { 1, 1, "关于调整乡村推广员佣金结算时间的通知",
            "各位推广员：自下月起，佣金结算单于每月3日生成，10日前发放至绑定银行卡。详情见 {host}/m/notice/1001.html",
            "/img/icon/notice1.png", 2 * kHourMs, true, -1 },
        { 1, 3, "年货节来了！满199减100", "年货节期间，代购订单提成上浮1个百分点，快去推广吧。", "/img/icon/sale1.png",
            26 * kHourMs, false, -1 },
        { 1, 4, "栖槐乡村行走进河北涞水", "本周栖槐乡村行活动走进涞水县，推广员王建国获评月度之星。",
            "/img/icon/news1.png", 3 * kDayMs, false, -1 },
        { 1, 1, "合作点装修补贴申请开始", "符合条件的合作点可在“我的合同”中提交装修补贴协议。", "", 6 * kDayMs, false,
            -1 },
        { 1, 2, "系统升级公告（广播）", "本周六凌晨2:00-4:00系统升级，期间暂停送货签收。", "/img/icon/broadcast1.png",
            5 * kHourMs, false, -1 },
        { 1, 11, "（已撤回）错误的活动通知", "该通知已撤回。", "", 4 * kDayMs, false, -1 },
        { 1, 3, "农资节化肥直降", "复合肥每袋直降20元，限本合作点村民。", "/img/icon/sale2.png", 9 * kDayMs, false, 0 },
        { 1, 1, "春节放假安排", "春节期间物流暂停，节后正常配送。", "", 40 * kDayMs, false, -1 },
        { 1, 4, "去年优秀推广员表彰", "感谢各位推广员一年来的付出。", "/img/icon/news2.png", 75 * kDayMs, false, -1 },
        { 2, 2, "您的结算单已生成", "您上月的佣金结算单已生成，请在“已结算佣金”中查看。", "", 1 * kHourMs, true, 0 },
        { 2, 2, "银行卡绑定提醒", "您尚未绑定银行卡，结算佣金将无法发放。", "", 2 * kDayMs, false, 1 },
        { 2, 2, "账号安全提醒", "您的账号于新设备登录，如非本人操作请及时修改密码。", "", 12 * kDayMs, false, -1 },
        { 2, 12, "（已撤回）系统消息", "该消息已撤回。", "", 1 * kDayMs, false, -1 },
        { 2, 2, "客户下单提醒", "您推广的客户 zhangwei_1983 下单成功，预计提成 12.60 元。", "", 50 * kDayMs, false, 0 },
    };
    // Ids start at 1001 and follow table order, so the first notice is 1001, the id its own text
    // links to.
    int64_t id = 1001;
    for (const auto& n : notices) {
        Notice notice;
        notice.id = id++;
        notice.channel = n.channel;
        notice.noticeType = n.type;
        notice.title = n.title;
        notice.txtContent = n.text;
        notice.image = n.image;
        notice.publishAtMs = world.nowMs - n.ageMs;
        // A notice is visible from the moment it is published.
        notice.visibleSinceMs = notice.publishAtMs;
        notice.isTop = n.top;
        // A promoter index of -1, or one beyond the world's promoters, leaves accountId at
        // Notice's default.
        if (n.promoter >= 0 && static_cast<size_t>(n.promoter) < world.promoters.size())
            notice.accountId = world.promoters[n.promoter].accountId;
        NoticeStore::insertInto(db, notice);
    }
}

void seedTasks(SQLite::Database& db, DemoWorld& world)
{
    static const std::vector<const char*> names
        = { "刘大爷", "张桂兰", "王小军", "陈秀英", "杨树林", "赵玉芬", "孙建华", "周春梅", "吴国强", "郑淑珍" };
    static const std::vector<const char*> places
        = { "东街村3组", "西街村12号", "南关村村委会旁", "北留村小卖部", "石亭镇中学对面", "东街村7组" };
    static const std::vector<const char*> goods
        = { "九阳豆浆机 1台", "电动喷雾器 1台，配件1包", "儿童棉服 2件", "老人手机 1部，充电器1个" };
    // One serial runs across the deliveries and pickups of all promoters, so waybill numbers never
    // repeat. Promoter 0's 14 deliveries take QH70010001 to QH70010014, and its 6 pickups take
    // QJ50020015 to QJ50020020.
    int serial = 0;
    for (size_t pi = 0; pi < world.promoters.size(); ++pi) {
        const auto& p = world.promoters[pi];
        // The first promoter gets 8 pending and 6 finished deliveries; every other promoter gets 3
        // pending and 1 completed.
        const int pending = pi == 0 ? 8 : 3;
        const std::vector<TaskState> done = pi == 0
            ? std::vector<TaskState> { TaskState::Completed, TaskState::Completed, TaskState::Completed,
                  TaskState::RejectedOrStopped, TaskState::RejectedOrStopped, TaskState::Deleted }
            : std::vector<TaskState> { TaskState::Completed };
        for (int i = 0; i < pending + static_cast<int>(done.size()); ++i) {
            DeliveryTask t;
            t.waybillCode = "QH" + std::to_string(70010000 + ++serial);
            t.promoterId = p.accountId;
            t.receiver = world.pick(names);
            // The two-digit prefix plus nine drawn digits make an eleven-digit number.
            t.receiverTel = "13" + std::to_string(world.uniform(100000000, 999999999));
            t.address = std::string("本镇") + world.pick(places);
            // Every third delivery, starting with the first, collects no money.
            t.receiveMoneyFen = i % 3 == 0 ? 0 : world.uniform(10, 300) * 100;
            t.assignedAtMs = world.nowMs - world.uniform(1, 60) * kHourMs;
            // Pending tasks come first, then the finished states in their listed order.
            t.state = i < pending ? TaskState::Pending : done[static_cast<size_t>(i - pending)];
            TaskStore::insertDelivery(db, t);
        }
        // The first promoter gets six pickups (four pending, one completed, one rejected); every
        // other promoter gets one pending pickup.
        const std::vector<TaskState> pickups = pi == 0
            ? std::vector<TaskState> { TaskState::Pending, TaskState::Pending, TaskState::Pending, TaskState::Pending,
                  TaskState::Completed, TaskState::RejectedOrStopped }
            : std::vector<TaskState> { TaskState::Pending };
        for (size_t i = 0; i < pickups.size(); ++i) {
            PickupTask t;
            t.waybillCode = "QJ" + std::to_string(50020000 + ++serial);
            t.promoterId = p.accountId;
            t.orderId = std::to_string(world.uniform(10000000000, 99999999999));
            t.customName = world.pick(names);
            t.customTel = "15" + std::to_string(world.uniform(100000000, 999999999));
            t.customAddress = std::string("本镇") + world.pick(places);
            t.remark = i % 2 == 0 ? "客户白天在家，请下午取件" : "";
            t.attachDetail = "发票1张，保修卡1张";
            t.goodsDetailList = world.pick(goods);
            // Cycles through 10, 20 and 30 by index.
            t.supportType = std::vector<int> { 10, 20, 30 }[i % 3];
            // isUnpack alternates with the index, and isNewBill is set only on the second pickup.
            t.flags = { { "haveReceipt", 1 }, { "haveReceiptCopy", 0 }, { "isUnpack", int(i % 2) },
                { "havenExaminingReport", 0 }, { "haveFetchBill", 1 }, { "isNewBill", int(i == 1) },
                { "havePack", 1 } };
            t.goodsAmount = static_cast<int>(world.uniform(1, 3));
            // Index 3 gets 0, meaning no estimate, and only the first promoter's list is long
            // enough to reach it. Every other pickup falls 2 to 48 hours ahead.
            t.estimateFetchAtMs = i == 3 ? 0 : world.nowMs + world.uniform(2, 48) * kHourMs;
            t.createdAtMs = world.nowMs - world.uniform(1, 30) * kHourMs;
            t.state = pickups[i];
            TaskStore::insertPickup(db, t);
        }
    }
}

} // namespace

void DemoMessages::seed(SQLite::Database& db, DemoWorld& world)
{
    seedReasons(db);
    seedNotices(db, world);
    seedTasks(db, world);
}

} // namespace backend
