// The pickup screen on the simulated phone against fieldlark-backend, reached by taps ("更多" →
// "取货") after the demo promoter's login with the delivery and pickup switch on: the pending
// pickups the push channel brings at registration, the badge and the banner of a new one, calls,
// the detail with finish and stop for every result code, paging through the store, and lists and
// details that go while their work runs.

#include "tests/modules/tasks/TaskScreensPhone.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "Common/CFunction.h"
#include "Common/models/PickupModel.h"
#include "modules/tasks/PickupCell.h"
#include "modules/tasks/PickupInfoVC.h"
#include "modules/tasks/PickupTableVC.h"
#include "modules/tasks/PickupVC.h"
#include "platform/foundation/NSDate.h"
#include "platform/libs/CMNavBarNotificationView.h"
#include "platform/libs/UIScrollViewMJRefresh.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"

namespace fieldlark::test {
namespace {

using nlohmann::json;

// The helpers drive the pickup screen by taps and read both the screen's lists and the app's
// pickup store. screen(), list() and detail() all read whatever controller is on top, so callers
// keep the order: log in, openPickup, then openDetail.
class PickupScreenTest : public TaskScreensTest {
protected:
    // There is no extra wait: right after this call, the first test expects the store to count
    // kDemoPendingPickups unread tasks.
    void logInAndAwaitPickups() { logInAndAwaitHome(); }

    // From the home page: "更多" → "取货", and the wait for both lists' first pages.
    void openPickup()
    {
        openMore();
        tapMoreTile(9);
        settleScreens();
        ASSERT_TRUE(screen());
        // Both lists must have applied a first page; otherwise pickupArray could be read before
        // any rows are in.
        ASSERT_TRUE(awaitPages(list(0), 1));
        ASSERT_TRUE(awaitPages(list(1), 1));
    }

    // The cast gives null whenever another controller is on top, so ASSERT_TRUE(screen()) also
    // checks which screen is showing.
    std::shared_ptr<PickupVC> screen() const { return std::dynamic_pointer_cast<PickupVC>(top()); }
    // Index 0 is the "待取货" list and index 1 is the "已完成" list, as the tab titles show; at() throws
    // for any other index.
    std::shared_ptr<PickupTableVC> list(int index) const { return screen()->vcs().at(static_cast<size_t>(index)); }
    std::shared_ptr<PickupInfoVC> detail() const { return std::dynamic_pointer_cast<PickupInfoVC>(top()); }

    // The wait is on the applied-page counter, not on row counts, because a page can apply without
    // changing the rows. Screens are settled even when the wait times out.
    bool awaitPages(const std::shared_ptr<PickupTableVC>& which, long count)
    {
        const bool done = runUntil([&] { return which->appliedPagesForTesting() >= count; });
        settleScreens();
        return done;
    }
    // Runs `action` and waits for the list's next page.
    bool whilePage(const std::shared_ptr<PickupTableVC>& which, const std::function<void()>& action)
    {
        // The target is read before the action, so a page that the action itself applies counts: a
        // counter at 3 waits for 4.
        const long target = which->appliedPagesForTesting() + 1;
        action();
        return awaitPages(which, target);
    }

    // A row without a waybill code gives an empty string, so positions in the result still match
    // the rows.
    std::vector<std::string> waybills(int index) const
    {
        std::vector<std::string> codes;
        for (const auto& row : list(index)->pickupArray())
            codes.push_back(row->waybillCode().value_or(""));
        return codes;
    }
    // Returns null when the waybill isn't listed. The row is scrolled to the top and laid out
    // first, so the table has a cell for it to return.
    std::shared_ptr<PickupCell> cellOf(int index, const std::string& waybill) const
    {
        const auto codes = waybills(index);
        const auto at = std::find(codes.begin(), codes.end(), waybill);
        if (at == codes.end())
            return nullptr;
        const auto table = list(index)->tableView();
        const auto path = platform::NSIndexPath::indexPathForRow(at - codes.begin(), 0);
        table->scrollToRowAtIndexPath(path, platform::UITableViewScrollPositionTop, false);
        table->layoutIfNeeded();
        return std::dynamic_pointer_cast<PickupCell>(table->cellForRowAtIndexPath(path));
    }

    // The demo promoter's account id is sent as promoterId, so the push reaches this phone's
    // session.
    int64_t demoAccountId() { return signIn("demo_promoter").accountId; }

    // A pickup task for the demo promoter sent to the phone; waits until the store holds it.
    // A new pickup shows a banner unless the pickup screen is on top; unless the test looks at
    // the banner, it is let go on the virtual clock, so that it covers no tile the test taps next.
    void pushPickup(const std::string& waybill, json extra = json::object(), bool keepBanner = false)
    {
        // The estimated pickup time is the server's control clock plus 3,600,000 ms (one hour), so
        // it follows the backend's clock rather than the phone's. If nowMs is absent, it falls
        // back to 0 plus one hour.
        json body = { { "waybillCode", waybill }, { "customName", "新客户" }, { "promoterId", demoAccountId() },
            { "customTel", "15800001111" }, { "customAddress", "本镇南关村" }, { "goodsDetailList", "电饭煲 1台" },
            { "estimateFetchTime", control("GET", "/control/clock").value("nowMs", int64_t { 0 }) + 3600000 },
            { "push", true } };
        // Fields in extra replace the defaults, as the detail test does with estimateFetchTime 0.
        body.update(extra);
        const auto reply = controlOk("/control/pickups", body);
        // If no session took the push, the wait below could only time out, so the test fails here
        // with the reply.
        ASSERT_EQ(reply.value("delivered", false), true) << reply.dump();
        const int before = inApp([&] { return pickupStore()->getPickupModelTotal(1); });
        // Arrival is detected by the pending total going up. A push that adds no row, such as a
        // repeated waybill, fails this wait.
        ASSERT_TRUE(runUntil([&] { return inApp([&] { return pickupStore()->getPickupModelTotal(1); }) > before; }));
        settleScreens();
        if (!keepBanner && !std::dynamic_pointer_cast<PickupVC>(homeNav()->topViewController())) {
            // Both clocks move by twice the slide duration plus 5.5 seconds, so the banner has
            // slid out before the next tap.
            advanceBoth(platform::CMNavBarNotificationView::slideDuration * 2 + 5.5);
            settleScreens();
        }
    }

    // The stored task, read through the store's pages.
    std::shared_ptr<PickupModel> stored(const std::string& waybill) const
    {
        // Reads up to 1000 rows of type 1, then of type 2; the first row with a matching waybill
        // is returned.
        for (int type : { 1, 2 }) {
            // The page is shared with the callback, so a callback that arrives after a timed-out
            // wait writes into live memory. The mutex guards it because the callback and this loop
            // read and write it from different threads.
            struct Page {
                std::mutex mutex;
                bool done = false;
                std::vector<std::shared_ptr<PickupModel>> rows;
            };
            auto page = std::make_shared<Page>();
            inApp([&] {
                pickupStore()->asynPickupData(type, 0, 1000, [page](std::vector<std::shared_ptr<PickupModel>> rows) {
                    std::lock_guard lock(page->mutex);
                    page->rows = std::move(rows);
                    page->done = true;
                });
                return 0;
            });
            // EXPECT rather than ASSERT because this function returns a value. const_cast because
            // runUntil is not const.
            EXPECT_TRUE(const_cast<PickupScreenTest*>(this)->runUntil([&] {
                std::lock_guard lock(page->mutex);
                return page->done;
            }));
            std::lock_guard lock(page->mutex);
            for (const auto& row : page->rows)
                if (row->waybillCode() == waybill)
                    return row;
        }
        // Null when neither type holds the waybill; callers assert on it.
        return nullptr;
    }

    // Opens the detail of a row of a list by a tap on it.
    void openDetail(int index, const std::string& waybill)
    {
        // Tabs switch only when needed; cellOf then scrolls within the chosen list.
        if (screen()->navTabBar()->currentIndex() != index)
            tapTab(screen()->navTabBar(), index);
        const auto row = cellOf(index, waybill);
        ASSERT_TRUE(row) << waybill;
        // The tap lands on the row's number label, which opens the detail as a tap on the row
        // does.
        ASSERT_TRUE(driver->tap(row->pickupNumLab())) << driver->lastError();
        settleScreens();
        ASSERT_TRUE(detail());
    }

    // A fault for the next request of `call`; answers its id.
    int64_t addFaultOn(const std::string& call, json fault)
    {
        // The fault matches only this call's path and fires once, so a retry or the next case's
        // request is unaffected. The returned id is what releaseHeld takes for a hold fault.
        fault["path"] = "/pzt/" + call;
        fault["times"] = 1;
        return controlOk("/control/faults", fault).value("id", int64_t { 0 });
    }
};

} // namespace

TEST_F(PickupScreenTest, ThePendingPickupsArriveAfterLoginAndAreListedAndRead)
{
    logInAndAwaitPickups();
    ASSERT_EQ(pushSessions().size(), 1u);
    // The push at registration has already filled the store before any screen opens.
    EXPECT_EQ(inApp([&] { return pickupStore()->getUnreadPickupNumber(); }), kDemoPendingPickups);
    EXPECT_GE(control("GET", "/control/push/acks")["acks"].size(), static_cast<size_t>(kDemoPendingPickups));
    openPickup();
    EXPECT_EQ(screen()->title(), "取货");
    EXPECT_EQ(screen()->navTabBar()->titles(), (std::vector<std::string> { "待取货", "已完成" }));
    ASSERT_EQ(list(0)->pickupArray().size(), static_cast<size_t>(kDemoPendingPickups));
    EXPECT_TRUE(list(1)->pickupArray().empty());
    std::vector<double> times;
    for (const auto& task : list(0)->pickupArray())
        times.push_back(task->estimateFetchTime());
    // Sorted when read backwards means descending, e.g. times 300, 200, 100: the latest estimate
    // comes first.
    EXPECT_TRUE(std::is_sorted(times.rbegin(), times.rend())) << "latest estimated pickup first";
    const auto last = cellOf(0, list(0)->pickupArray().back()->waybillCode().value_or(""));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->reserveDateLab()->text(), "未知");
    const auto firstRow = cellOf(0, waybills(0).front());
    ASSERT_TRUE(firstRow);
    // rfind at position 0 is a prefix test: the row with a reserve time starts with "预约时间 :  ".
    EXPECT_EQ(firstRow->reserveDateLab()->text().rfind("预约时间 :  ", 0), 0u);
    // Opening the list marks its tasks read: the badge goes, and the store's unread count drops to
    // 0.
    EXPECT_EQ(shownBadge(screen()->navTabBar(), 0), std::nullopt) << "listed tasks are read";
    EXPECT_EQ(inApp([&] { return pickupStore()->getUnreadPickupNumber(); }), 0);

    // A call counts on the row and in the store.
    const auto task = list(0)->pickupArray().front();
    // The cell is fetched again for every tap and check, since the list may build new cells. The
    // stored count of 2 afterwards shows the calls persist, not just the row text.
    for (int calls = 1; calls <= 2; ++calls) {
        SCOPED_TRACE(calls);
        ASSERT_TRUE(driver->tap(cellOf(0, waybills(0).front())->callPhoneNum())) << driver->lastError();
        settleScreens();
        EXPECT_EQ(cellOf(0, waybills(0).front())->callPhoneNum()->callNumLab()->text(),
            "拨号(" + std::to_string(calls) + ")");
        EXPECT_EQ(dialled().back(), "tel://" + task->customTel().value_or(""));
        EXPECT_EQ(clicks().back().id, "QHcountry_i_201507214|10");
        EXPECT_EQ(clicks().back().curPage, "quhuo1");
    }
    EXPECT_EQ(stored(task->waybillCode().value_or(""))->callPhoneNum(), 2);
}

TEST_F(PickupScreenTest, ANewPickupRaisesTheBadgeOnThePickupScreenAndABannerElsewhere)
{
    logInAndAwaitPickups();
    openPickup();
    pushPickup("QJ-NEW-0001");
    EXPECT_EQ(shownBadge(screen()->navTabBar(), 0), "1");
    EXPECT_EQ(shownBadge(screen()->navTabBar(), 1), std::nullopt);
    // A new push raises the badge but leaves the already loaded rows as they were.
    EXPECT_EQ(list(0)->pickupArray().size(), static_cast<size_t>(kDemoPendingPickups)) << "the lists are not reloaded";

    // Elsewhere: the banner, whose tap opens the screen on the home tab's stack.
    homeNav()->popToRootViewControllerAnimated(false);
    // The pickup screen must not be on top, or no banner is shown; tab 3 is another root tab.
    app->rootVC()->setSelectedIndex(3);
    settleScreens();
    // Earlier banners are cleared so this one is shown first rather than queued.
    platform::CMNavBarNotificationView::resetQueueForTesting();
    pushPickup("QJ-NEW-0002", json::object(), true);
    // One slide duration brings the kept banner fully in, so its text can be found and tapped.
    platform::RunLoop::main().advance(platform::CMNavBarNotificationView::slideDuration);
    ASSERT_TRUE(driver->findViewByText("您有新的待取货订单，请点击查看")) << driver->describeScreen().dump();
    ASSERT_TRUE(driver->tapText("您有新的待取货订单，请点击查看"));
    settleScreens();
    EXPECT_TRUE(std::dynamic_pointer_cast<PickupVC>(homeNav()->topViewController()));
}

TEST_F(PickupScreenTest, TheDetailShowsTheTaskAsItsListHasIt)
{
    logInAndAwaitPickups();
    // supportType 40 and estimateFetchTime 0 are both expected to show "未知" below.
    pushPickup("QJ-DETAIL-1",
        { { "supportType", 40 }, { "estimateFetchTime", 0 }, { "goodsAmount", 3 },
            { "goodsDetailList", "九阳豆浆机 1台，电动喷雾器 1台，配件 2包，说明书 1本，保修卡 1张" },
            { "haveReceipt", 1 }, { "havePack", 1 }, { "orderId", "12345678901" } });
    openPickup();
    openDetail(0, "QJ-DETAIL-1");
    EXPECT_EQ(detail()->title(), "取件信息");
    EXPECT_EQ(detail()->aftermarket()->text(), "未知");
    EXPECT_EQ(detail()->pickupTimeLab()->text(), "未知");
    EXPECT_EQ(detail()->statusLab()->text(), "待取件");
    EXPECT_TRUE(driver->findViewByText("取件单号 :   QJ-DETAIL-1"));
    EXPECT_TRUE(driver->findViewByText("12345678901"));
    EXPECT_TRUE(driver->findViewByText("预约时间"));
    // The pending block, with its order number and finish bar, is 178 high; the finished one below
    // is 156.
    EXPECT_EQ(detail()->orderView()->frame().size.height, 178);
    ASSERT_TRUE(detail()->pointView());
    EXPECT_TRUE(driver->findViewByText("完成取件"));
    EXPECT_EQ(detail()->goodsNameLab()->textAlignment(), platform::NSTextAlignmentLeft) << "a wrapped description";
    std::vector<bool> shown;
    for (const auto& mark : detail()->checkMarks())
        shown.push_back(!mark->isHidden());
    // The flags the control port left out are 0.
    EXPECT_EQ(shown, (std::vector<bool> { true, false, false, false, false, true, false }));
    const double pendingPage = detail()->backgroundSV()->contentSize().height;

    // From "已完成": no bar, no order number, "时      间", a block of 156.
    homeNav()->popViewControllerAnimated(false);
    settleScreens();
    // The finished task goes straight into the store with status 1, so it lists under "已完成"
    // without a server call.
    inApp([&] {
        auto done = PickupModel::create();
        done->setWaybillCode(std::string("QJ-DETAIL-2"));
        done->setCustomName(std::string("周春梅"));
        done->setStatus(1);
        done->setSupportType(20);
        done->setGoodsDetailList(std::string("儿童棉服 2件"));
        done->setEstimateFetchTime(platform::NSDate::date().timeIntervalSince1970() * 1000);
        pickupStore()->updatePickupModel(done);
        return 0;
    });
    // Going back to the root and reopening makes both lists load again, now with the stored task.
    homeNav()->popToRootViewControllerAnimated(false);
    settleScreens();
    openPickup();
    openDetail(1, "QJ-DETAIL-2");
    EXPECT_FALSE(detail()->pointView());
    EXPECT_FALSE(driver->findViewByText("完成取件"));
    EXPECT_TRUE(driver->findViewByText("时      间"));
    EXPECT_FALSE(driver->findViewByText("订  单  号"));
    EXPECT_EQ(detail()->orderView()->frame().size.height, 156);
    EXPECT_EQ(detail()->aftermarket()->text(), "商家售后");
    EXPECT_EQ(detail()->statusLab()->text(), "已取件");
    EXPECT_EQ(detail()->goodsNameLab()->textAlignment(), platform::NSTextAlignmentRight) << "a single line";
    // Without the bar, the finished detail's page is shorter than the pending one.
    EXPECT_LT(detail()->backgroundSV()->contentSize().height, pendingPage);
}

TEST_F(PickupScreenTest, TheGoodsBlocksLabelsNeverMeetWithOrWithoutGoodsFields)
{
    const struct {
        const char* name;
        const char* waybill;
        json fields;
    } cases[] = {
        { "with goods fields", "QJ-LAYOUT-1",
            { { "goodsDetailList", "九阳豆浆机 1台，电动喷雾器 1台，配件 2包" },
                { "attachDetail", "发票1张，保修卡1张" }, { "remark", "下午送到" } } },
        { "without goods fields", "QJ-LAYOUT-2",
            { { "goodsDetailList", "" }, { "attachDetail", "" }, { "remark", "" } } },
    };
    // Both tasks are pushed before the screen opens, so the first page already holds them.
    logInAndAwaitPickups();
    for (const auto& c : cases)
        pushPickup(c.waybill, c.fields);
    openPickup();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openDetail(0, c.waybill);
        ASSERT_TRUE(detail()->goodsView());
        std::vector<std::shared_ptr<platform::UILabel>> labels;
        // Walks the whole view tree under the goods block; hidden labels and empty ones are left
        // out, since they draw nothing.
        std::function<void(const std::shared_ptr<platform::UIView>&)> collect
            = [&](const std::shared_ptr<platform::UIView>& view) {
                  if (auto label = std::dynamic_pointer_cast<platform::UILabel>(view);
                      label && !label->isHidden() && !label->text().empty())
                      labels.push_back(label);
                  for (const auto& subview : view->subviews())
                      collect(subview);
              };
        collect(detail()->goodsView());
        ASSERT_GE(labels.size(), 3u) << "the captions at least";
        // Where each label's lines are drawn, in window points: a caption's box may reach under a
        // right-aligned value, its text may not.
        const auto drawn = [](const std::shared_ptr<platform::UILabel>& label) {
            platform::CGRect box = platform::CGRectNull;
            for (const auto& line : label->lines())
                box = platform::CGRectUnion(box, { line.origin, { line.width, line.height } });
            // The union of the drawn lines is taken in the label's own coordinates, then converted
            // to window points (nullptr), so labels in different superviews compare directly.
            return label->convertRectToView(box, nullptr);
        };
        // Every pair is checked once: with 6 labels that is 15 pairs. A null or empty intersection
        // means the texts don't overlap, though their edges may touch.
        for (std::size_t i = 0; i < labels.size(); ++i)
            for (std::size_t j = i + 1; j < labels.size(); ++j) {
                const auto a = drawn(labels[i]);
                const auto b = drawn(labels[j]);
                const auto both = platform::CGRectIntersection(a, b);
                EXPECT_TRUE(platform::CGRectIsNull(both) || platform::CGRectIsEmpty(both))
                    << labels[i]->text() << " meets " << labels[j]->text();
            }
        // Pops back to the list, so the next case's openDetail starts there.
        homeNav()->popViewControllerAnimated(false);
        settleScreens();
    }
}

// Finish and stop, one table: the code decides the task's status whichever was asked.
TEST_F(PickupScreenTest, FinishAndStopRecordTheOutcomeTheServiceAnswers)
{
    struct Case {
        const char* name;
        bool finishing;
        std::optional<int> state;
        std::optional<json> fault;
        // 0 means the task is still pending; the rows expect 1 after "done elsewhere" and 2 after
        // "stopped elsewhere", whichever button was tapped.
        int status; // the task's status afterwards
        const char* notice;
        bool cancel = false;
    };
    const Case cases[] = {
        { "finished", true, std::nullopt, std::nullopt, 1, "已完成取件" },
        { "stopped", false, std::nullopt, std::nullopt, 2, "已终止取件" },
        { "finish, done elsewhere", true, 1, std::nullopt, 1, "订单已在其他终端操作取件完成" },
        { "stop, done elsewhere", false, 1, std::nullopt, 1, "订单已在其他终端操作取件完成" },
        { "finish, stopped elsewhere", true, 2, std::nullopt, 2, "订单已在其他终端操作取件终止" },
        { "another code", false, std::nullopt, json { { "envelope", { { "code", 3 }, { "msg", "x" } } } }, 0,
            "操作失败" },
        { "no reply", true, std::nullopt, json { { "drop", true } }, 0, "网络错误！" },
        { "a body that is not JSON", true, std::nullopt, json { { "body", "oops" } }, 0, "网络错误！" },
        { "cancelled", true, std::nullopt, std::nullopt, 0, "", true },
    };
    logInAndAwaitPickups();
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own waybill, so stored() finds this case's task and not an earlier
        // one.
        const std::string waybill = "QJ-ACT-" + std::to_string(++serial);
        pushPickup(waybill);
        if (c.state)
            controlOk("/control/pickups/state", { { "waybillCode", waybill }, { "state", *c.state } });
        if (c.fault)
            addFaultOn(c.finishing ? "finishFetchOrder" : "stopFetchOrder", *c.fault);
        openPickup();
        openDetail(0, waybill);
        const auto shownDetail = detail();
        // Requests are counted from this sequence mark on, so earlier cases' calls are not
        // counted.
        const uint64_t mark = lastSeq();
        ASSERT_TRUE(driver->tapText(c.finishing ? "完成取件" : "取件终止"));
        const auto alert = platform::UIAlertView::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), c.finishing ? "确定完成取件?" : "确定终止取件?");
        // Finished requests are read before confirming, so the wait sees this request's end. A
        // cancelled alert sends nothing, so it has nothing to wait for.
        const long before = finishedRequests(*shownDetail);
        ASSERT_TRUE(driver->chooseAlertButton(c.cancel ? "取消" : "确定"));
        if (!c.cancel) {
            ASSERT_TRUE(runUntil([&] { return finishedRequests(*shownDetail) > before; }));
        }
        ASSERT_TRUE(runUntil([] { return platform::NSOperationQueue::mainQueue()->operationCount() == 0; }));
        ASSERT_TRUE(fieldlark::test::runUntilQuiet());
        // The time is formatted right after the answer, the way the row is expected to show it.
        const std::string actedAt = CFunction::stringFromDate(platform::NSDate::date());
        if (*c.notice) {
            EXPECT_TRUE(driver->findViewByText(c.notice));
        }
        settleScreens();
        const auto sent
            = server_->requestLog().since(mark, c.finishing ? "/pzt/finishFetchOrder" : "/pzt/stopFetchOrder");
        // Cancel sends nothing; every other case sends exactly one request, with no retry.
        EXPECT_EQ(sent.size(), c.cancel ? 0u : 1u);
        const auto task = stored(waybill);
        ASSERT_TRUE(task);
        EXPECT_EQ(task->status(), c.status);
        if (c.status == 0) {
            EXPECT_EQ(detail(), shownDetail) << "the detail stays for another attempt";
        } else {
            // When the status changes, the detail closes back to the pending tab, and the task
            // moves from the pending list to the done list.
            ASSERT_TRUE(screen()) << "back on the pickup screen";
            EXPECT_EQ(screen()->navTabBar()->currentIndex(), 0);
            const auto pendingCodes = waybills(0);
            EXPECT_EQ(std::count(pendingCodes.begin(), pendingCodes.end(), waybill), 0);
            const auto doneRow = cellOf(1, waybill);
            ASSERT_TRUE(doneRow);
            const std::string word = c.status == 1 ? "取件完成 :  " : "取件终止 :  ";
            EXPECT_EQ(doneRow->reserveDateLab()->text(), word + actedAt);
        }
        // The pause lets the notice go; faults are cleared and the stack is popped so the next
        // case starts from home.
        driver->advance(kPause);
        control("DELETE", "/control/faults");
        homeNav()->popToRootViewControllerAnimated(false);
        settleScreens();
    }
}

TEST_F(PickupScreenTest, TheStoreIsPagedTenAtATimeAndOverlappingLoadsNeverDuplicateRows)
{
    logInAndAwaitPickups();
    const double now = platform::NSDate::date().timeIntervalSince1970() * 1000;
    const auto addStored = [&](int first, int count) {
        inApp([&] {
            for (int i = first; i < first + count; ++i) {
                auto task = PickupModel::create();
                task->setWaybillCode("QJ-PAGE-" + std::to_string(100 + i));
                task->setCustomName(std::string("杨树林"));
                // Each task's estimate is (72 + i) hours after now, so a higher i lists earlier;
                // QJ-PAGE-125, with i = 25, heads the list once added.
                task->setEstimateFetchTime(now + (72 + i) * 3600000.0);
                pickupStore()->updatePickupModel(task);
            }
            return 0;
        });
    };
    // Tops the pending total up to exactly 25, whatever kDemoPendingPickups is.
    addStored(0, 25 - kDemoPendingPickups);
    openPickup();
    const auto pending = list(0);
    const auto table = pending->tableView();
    EXPECT_EQ(pending->totalNumber(), 25);
    EXPECT_EQ(pending->pickupArray().size(), 10u);
    const auto pullUp = [&] {
        ASSERT_TRUE(whilePage(pending, [&] { platform::UIScrollViewMJRefresh::footerBeginRefreshing(table); }));
    };
    pullUp();
    EXPECT_EQ(pending->pickupArray().size(), 20u);
    pullUp();
    EXPECT_EQ(pending->pickupArray().size(), 25u);
    // Nothing more: the footer hides and nothing is loaded.
    const long pages = pending->appliedPagesForTesting();
    // With all 25 shown, a pull-up hides the footer and applies no page.
    platform::UIScrollViewMJRefresh::footerBeginRefreshing(table);
    settleScreens();
    EXPECT_TRUE(platform::UIScrollViewMJRefresh::isFooterHidden(table));
    EXPECT_EQ(pending->appliedPagesForTesting(), pages);
    EXPECT_EQ(pending->pickupArray().size(), 25u);

    // A new task and a pull-down: counted again, the footer shows.
    addStored(25, 1);
    // A pull-down reloads from the first page and counts again: 26 pending tasks, so the footer
    // shows.
    ASSERT_TRUE(whilePage(pending, [&] { ASSERT_TRUE(driver->swipe(table, 0, 200)); }));
    EXPECT_EQ(pending->totalNumber(), 26);
    EXPECT_FALSE(platform::UIScrollViewMJRefresh::isFooterHidden(table));
    EXPECT_EQ(pending->pickupArray().size(), 10u);

    // Loads that overlap: appearing, a pull-up and a pull-down at once leave the newest first page.
    const long before = pending->appliedPagesForTesting();
    // Three loads start together; only the newest first page may leave rows, so there are 10 rows,
    // none twice.
    pending->initPickupTable();
    pending->footerRereshing();
    pending->headerRereshing();
    // The main thread asks the store while the pages are on their way: the pages never wait for it.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(inApp([&] { return pickupStore()->getPickupModelTotal(1); }), 26);
    ASSERT_TRUE(awaitPages(pending, before + 1));
    // The other two pages, read on the store's queue, have been applied or dropped by now.
    ASSERT_TRUE(fieldlark::test::runUntilQuiet());
    const auto codes = waybills(0);
    EXPECT_EQ(codes.size(), 10u);
    EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()).size(), codes.size());
    EXPECT_EQ(codes.front(), "QJ-PAGE-125");
}

TEST_F(PickupScreenTest, ListsAndDetailsGoneWhileTheirWorkRunsTouchNothing)
{
    logInAndAwaitPickups();
    pushPickup("QJ-GONE-1");
    const uint64_t mark = lastSeq();
    // The hold fault keeps the finish answer back until releaseHeld, so it arrives after the
    // detail has gone.
    const int64_t held = addFaultOn("finishFetchOrder", { { "hold", true } });
    openPickup();
    auto pending = list(0);
    std::weak_ptr<PickupTableVC> weakList = pending;
    openDetail(0, "QJ-GONE-1");
    ASSERT_TRUE(driver->tapText("完成取件"));
    ASSERT_TRUE(driver->chooseAlertButton("确定"));
    std::weak_ptr<PickupInfoVC> weakDetail = detail();
    // A page on its way when the screen goes.
    pending->headerRereshing();
    pending.reset();
    homeNav()->popToRootViewControllerAnimated(false);
    settleScreens();
    // Both controllers must be freed while their work is still unfinished.
    EXPECT_TRUE(runUntil([&] { return weakDetail.expired() && weakList.expired(); }));
    // The held answer goes out now, and whatever it would have started runs.
    releaseHeld(held);
    ASSERT_TRUE(runUntil([&] { return !server_->requestLog().since(mark, "/pzt/finishFetchOrder").empty(); }));
    ASSERT_TRUE(fieldlark::test::runUntilQuiet());
    const auto task = stored("QJ-GONE-1");
    ASSERT_TRUE(task);
    // The task stays pending, and no "已完成取件" notice shows, once the answer reaches a detail that
    // has gone.
    EXPECT_EQ(task->status(), 0) << "the answer of a gone detail changes nothing";
    EXPECT_FALSE(driver->findViewByText("已完成取件"));
}

} // namespace fieldlark::test
