// The delivery screen on the simulated phone against fieldlark-backend, reached by taps ("更多" →
// "送货") after the demo promoter's login with the delivery and pickup switch on: the demo tasks
// and their totals, fetching with the stored query time, the hand-over, calls, delivering and
// rejecting with every result code, the reasons list, the fetch's replies, and lists that go while
// their requests run. With the switch off, nothing of the feature opens.

#include "tests/modules/tasks/TaskScreensPhone.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Common/CFunction.h"
#include "Common/CurrentServerTimeManager.h"
#include "Common/models/DeliveryModel.h"
#include "modules/tasks/DeliveryCell.h"
#include "modules/tasks/DeliveryListTableVC.h"
#include "modules/tasks/DeliveryVC.h"
#include "platform/foundation/NSDate.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"

namespace fieldlark::test {
namespace {

using nlohmann::json;

// The list fetch's path; `requestsSince` filters the server's log by it, so the counts below see
// only fetches and not the hand-over, sign or reject calls.
constexpr char kDeliveryListPath[] = "/pzt/getDeliveryTaskList";

// Every helper reads the pushed `DeliveryVC` from `top()` again on each call, so it follows the
// screen that is showing now across pops and re-openings. `list(0)`, `list(1)` and `list(2)`
// follow the tab order "待交接", "待送货", "已完成".
class DeliveryScreenTest : public TaskScreensTest {
protected:
    // On the more page: "送货", then the wait for the first list's fetch.
    void openDelivery()
    {
        // Needs the more page already on top; every test calls `openMore()` first.
        tapMoreTile(8);
        settleScreens();
        ASSERT_TRUE(screen());
        // Opening the screen starts the first list's fetch. Waiting for it keeps the rows and the
        // progress view from changing while a test reads them.
        ASSERT_TRUE(awaitRequests(list(0), 1));
    }

    // A null result means the top screen is not the delivery screen, so `ASSERT_TRUE(screen())`
    // doubles as the check that it was pushed.
    std::shared_ptr<DeliveryVC> screen() const { return std::dynamic_pointer_cast<DeliveryVC>(top()); }
    std::vector<std::shared_ptr<DeliveryListTableVC>> lists() const
    {
        const auto delivery = screen();
        // With no delivery screen the vector is empty, so `list()` fails inside `at()` rather than
        // through a null pointer.
        return delivery ? delivery->vcs() : std::vector<std::shared_ptr<DeliveryListTableVC>> {};
    }
    // `at()` throws for an index past the screen's lists, so a wrong tab index ends the test at
    // once.
    std::shared_ptr<DeliveryListTableVC> list(int index) const { return lists().at(static_cast<size_t>(index)); }

    // Waits until `count` more of the list's requests (counted from its last completion) have
    // come back and the progress view has gone.
    bool awaitRequests(const std::shared_ptr<DeliveryListTableVC>& which, long count)
    {
        // `count` is compared with `finishedRequests` as given, not added to it. On a freshly
        // opened list, 1 therefore means its first fetch.
        const long target = count;
        // The list's net manager and view are passed too, so the wait also covers the progress
        // view shown over that view.
        const bool done = awaitScreenReplies(
            *driver, [&] { return finishedRequests(*which) >= target; }, which->vcNetManger(), which->view());
        settleScreens();
        return done;
    }
    // Runs `action`, then waits for one more completed request of the list and the work its
    // answer queued; notices are still on screen then (settleScreens lets them go).
    bool whileRequest(const std::shared_ptr<DeliveryListTableVC>& which, const std::function<void()>& action)
    {
        // The target is read before `action` runs, so a request that `action` itself starts and
        // finishes is still counted.
        const long target = finishedRequests(*which) + 1;
        action();
        const bool done = runUntil([&] { return finishedRequests(*which) >= target; });
        // After the reply, this waits for the main queue to drain and then for quiet.
        // `settleScreens` is not called here, so a fading notice can still be found right after.
        return done && runUntil([] { return platform::NSOperationQueue::mainQueue()->operationCount() == 0; })
            && fieldlark::test::runUntilQuiet();
    }

    // A field of a logged form body (the values the tests look at need no unescaping).
    static std::string formField(const backend::RequestLogEntry& entry, const std::string& key)
    {
        // Splits the raw body at '&'. The first pair with the key as its prefix wins, and "" comes
        // back when no pair matches. Example: "a=1&lastRequestTime=0" with key "lastRequestTime"
        // gives "0".
        std::stringstream body(entry.rawBody);
        std::string pair;
        while (std::getline(body, pair, '&'))
            if (pair.rfind(key + "=", 0) == 0)
                return pair.substr(key.size() + 1);
        return "";
    }

    // Waybill codes in the list's own order; a row without a code gives "".
    std::vector<std::string> waybills(int index) const
    {
        std::vector<std::string> codes;
        for (const auto& row : list(index)->dataArray())
            codes.push_back(row->waybillCode().value_or(""));
        return codes;
    }
    // The first row with this code, or null. Tests use it to tell which tab a task ended up in.
    std::shared_ptr<DeliveryModel> row(int index, const std::string& waybill) const
    {
        for (const auto& model : list(index)->dataArray())
            if (model->waybillCode() == waybill)
                return model;
        return nullptr;
    }
    std::shared_ptr<DeliveryCell> cell(int index, long rowIndex) const
    {
        // Row `rowIndex` of section 0. The cast gives null if the table hands back a cell that is
        // not a `DeliveryCell`.
        return std::dynamic_pointer_cast<DeliveryCell>(list(index)->deliveryTableView()->cellForRowAtIndexPath(
            platform::NSIndexPath::indexPathForRow(rowIndex, 0)));
    }

    // Signs in again through the test helper on each call to read the account id the new task is
    // assigned to.
    int64_t demoAccountId() { return signIn("demo_promoter").accountId; }

    // A new task for the demo promoter, assigned a second after everything before it.
    void addTask(const std::string& waybill, int64_t fen = 1000)
    {
        // Moving both clocks one second makes the new hand-over time later than every task before
        // it, so a fetch lists it first.
        advanceBoth(1);
        // Creates the task on the server through the control API. The amount is sent in fen, 1000
        // by default.
        controlOk("/control/deliveries",
            { { "waybillCode", waybill }, { "receiver", "新客户" }, { "promoterId", demoAccountId() },
                { "receiverTel", "13900001111" }, { "recevierAddress", "本镇东街村9组" }, { "receiveMoneyFen", fen } });
    }

    // On failure, the dump of the screen shows which texts could be tapped.
    void tapButton(const std::string& title) { ASSERT_TRUE(driver->tapText(title)) << driver->describeScreen().dump(); }

    // Fetches on "待交接" and takes everything over: the screen then shows "待送货".
    void fetchAndTakeOver()
    {
        // "收单" and "确认交接" sit on the first tab, so the helper switches there first.
        if (screen()->navTabBar()->currentIndex() != 0)
            tapTab(screen()->navTabBar(), 0);
        // Fetching first brings tasks added since the last fetch into the list before everything
        // is handed over.
        ASSERT_TRUE(whileRequest(list(0), [&] { tapButton("收单"); }));
        settleScreens();
        tapButton("确认交接");
        ASSERT_TRUE(platform::UIAlertView::visibleAlert());
        // Only "确定" in the confirmation moves the tasks. The assert after it checks that the
        // screen went on to the second tab.
        ASSERT_TRUE(driver->chooseAlertButton("确定")) << driver->lastError();
        settleScreens();
        ASSERT_EQ(screen()->navTabBar()->currentIndex(), 1);
    }

    std::vector<backend::RequestLogEntry> requestsSince(uint64_t mark, const std::string& path) const
    {
        return server_->requestLog().since(mark, path);
    }

    std::string storedQueryTime() const
    {
        // The stored time is read inside the app. Tests compare it with the `queryTime` of the
        // reply and with the next fetch's `lastRequestTime`.
        return inApp(
            [] { return CurrentServerTimeManager::sharedCurrentServerTimeManager()->getDeliveryLastRequestTime(); });
    }

    // A fault for the next request of `call`; answers its id.
    int64_t addFaultOn(const std::string& call, json fault)
    {
        // The call name is prefixed with "/pzt/". `times` 1 limits the fault to the next request
        // of that call, so later requests get real answers.
        fault["path"] = "/pzt/" + call;
        fault["times"] = 1;
        // The fault's id, or 0 when the reply has none. `releaseHeld` takes it for a held answer.
        return controlOk("/control/faults", fault).value("id", int64_t { 0 });
    }
};

class DeliverySwitchedOffTest : public DeliveryScreenTest {
protected:
    // The same helpers run with the delivery and pickup switch off, so the feature's tiles only
    // answer with a notice.
    bool switchedOn() const override { return false; }
};

// The fen of the amounts a list reply carried, summed by the test from the reply itself.
int64_t deliveryReplyFen(const std::string& body)
{
    // Parsed without exceptions, since the test reads a logged reply. A body that is not JSON
    // gives a discarded value instead of a throw.
    const auto reply = json::parse(body, nullptr, false);
    int64_t fen = 0;
    for (const auto& task : reply["data"]["deliveries"])
        fen += std::llround(task.value("receiveMoney", 0.0) * 100);
    return fen;
}

} // namespace

TEST_F(DeliverySwitchedOffTest, NoPushSessionAndTheTaskTilesAnswerThatTheBusinessIsNotOpened)
{
    // With the switch off, the login registers no push session and neither store opens.
    logInAndAwaitHome();
    EXPECT_TRUE(pushSessions().empty());
    EXPECT_FALSE(deliveryStore()->isOpen());
    EXPECT_FALSE(pickupStore()->isOpen());
    openMore();
    // Both tiles are tried. Each must show the notice and leave the more page on top.
    for (long tile : { 8L, 9L }) {
        SCOPED_TRACE(tile);
        tapMoreTile(tile);
        EXPECT_TRUE(driver->findViewByText("您尚未开通此业务"));
        EXPECT_TRUE(std::dynamic_pointer_cast<HomeMoreVC>(top())) << "nothing is pushed";
        // Waiting out the notice keeps the first tile's text from passing as the second tile's.
        driver->advance(kPause);
    }
}

TEST_F(DeliveryScreenTest, TheHandOverListFetchesWithTheStoredQueryTimeAndTakesEverythingOver)
{
    logInAndAwaitHome();
    // The push registration happens only with the switch on; the switched-off test expects none.
    ASSERT_TRUE(runUntil([&] { return pushSessions().size() == 1; })) << "the phone registers on the push channel";
    // Taken before the screen opens, so the fetch made on opening is the first entry after it.
    const uint64_t mark = lastSeq();
    openMore();
    openDelivery();
    EXPECT_EQ(screen()->title(), "送货");
    EXPECT_EQ(screen()->navTabBar()->titles(), (std::vector<std::string> { "待交接", "待送货", "已完成" }));

    const auto first = requestsSince(mark, kDeliveryListPath);
    ASSERT_EQ(first.size(), 1u);
    // Nothing is stored before the first fetch, so it sends "0" as the last request time.
    EXPECT_EQ(formField(first[0], "lastRequestTime"), "0");
    const json firstReply = json::parse(first[0].responseBody, nullptr, false);
    // The reply's `queryTime` as an integer string. It is what the store must keep and what the
    // next fetch must send.
    const std::string queryTime = std::to_string(firstReply["data"]["queryTime"].get<int64_t>());
    EXPECT_EQ(storedQueryTime(), queryTime);

    // The eight demo tasks, the latest hand-over first, with their count and sum.
    ASSERT_EQ(list(0)->dataArray().size(), 8u);
    std::vector<std::string> times;
    for (const auto& task : list(0)->dataArray())
        times.push_back(task->handoverTimeStr().value_or(""));
    // Reversed, `is_sorted` checks that the time strings do not increase down the list: the latest
    // hand-over comes first.
    EXPECT_TRUE(std::is_sorted(times.rbegin(), times.rend()));
    EXPECT_EQ(list(0)->orderNumLab()->text(), "共 8 单");
    EXPECT_EQ(list(0)->totalMoneyLab()->text(),
        DeliveryListTableVC::yuanTextOfFen(deliveryReplyFen(first[0].responseBody)) + " 元");
    EXPECT_TRUE(driver->findViewByText(list(0)->dataArray().front()->waybillCode().value_or("?")));

    // A task assigned later arrives with "收单", which sends the reply's query time.
    addTask("QH-NEW-0001");
    const uint64_t fetchMark = lastSeq();
    // "收单" sends the query time from the first reply, and the reply brings the one new task.
    ASSERT_TRUE(whileRequest(list(0), [&] { tapButton("收单"); }));
    settleScreens();
    const auto second = requestsSince(fetchMark, kDeliveryListPath);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(formField(second[0], "lastRequestTime"), queryTime);
    ASSERT_EQ(list(0)->dataArray().size(), 9u);
    // The new task leads the list because `addTask` gave it the latest hand-over time.
    EXPECT_EQ(waybills(0).front(), "QH-NEW-0001");
    EXPECT_EQ(list(0)->orderNumLab()->text(), "共 9 单");

    // "确认交接" asks first; "确定" moves every task to "待送货" and sends nothing.
    const uint64_t takeOverMark = lastSeq();
    tapButton("确认交接");
    const auto alert = platform::UIAlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "是否确认交接？");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "取消");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "确定");
    // The confirmation's second button. With "取消" the tasks would stay on the first tab.
    ASSERT_TRUE(driver->chooseAlertButton("确定"));
    settleScreens();
    EXPECT_TRUE(list(0)->dataArray().empty());
    EXPECT_EQ(screen()->navTabBar()->currentIndex(), 1);
    EXPECT_EQ(list(1)->dataArray().size(), 9u);
    // The hand-over is done on the phone: no request of any path is logged after it.
    EXPECT_TRUE(requestsSince(takeOverMark, "").empty()) << "the hand-over is the store's alone";
    EXPECT_EQ(list(1)->orderNumLab()->text(), "共 9 单");

    // With nothing left to hand over.
    tapTab(screen()->navTabBar(), 0);
    tapButton("确认交接");
    // An empty first tab gives a notice instead of the confirmation.
    EXPECT_FALSE(platform::UIAlertView::visibleAlert());
    EXPECT_TRUE(driver->findViewByText("没有要交接的订单"));
}

TEST_F(DeliveryScreenTest, CallsAreCountedOnTheRowDialledAndKeptAcrossOpenings)
{
    logInAndAwaitHome();
    openMore();
    openDelivery();
    fetchAndTakeOver();
    // The top row of "待送货" after the hand-over; its task is the one whose calls are counted.
    auto shown = cell(1, 0);
    ASSERT_TRUE(shown);
    const auto task = shown->curModel();
    ASSERT_FALSE(shown->topCallView()->isHidden());
    for (int calls = 1; calls <= 2; ++calls) {
        SCOPED_TRACE(calls);
        // Each tap dials the receiver's number, raises the count in the label, and logs one click
        // with the ids checked below.
        ASSERT_TRUE(driver->tap(shown->topCallView())) << driver->lastError();
        settleScreens();
        EXPECT_EQ(shown->topCallView()->callNumLab()->text(), "拨号(" + std::to_string(calls) + ")");
        ASSERT_EQ(dialled().size(), static_cast<size_t>(calls));
        EXPECT_EQ(dialled().back(), "tel://" + task->receiverTel().value_or(""));
        const auto click = clicks().back();
        EXPECT_EQ(click.id, "QHcountry_i_201507214|9");
        EXPECT_EQ(click.curPage, "songhuo2");
        EXPECT_EQ(click.toPage, "");
    }

    // Back to the home page and in again: the count is the store's.
    const auto back
        = std::dynamic_pointer_cast<platform::UIButton>(screen()->navigationItem()->leftBarButtonItem()->customView());
    ASSERT_TRUE(back);
    ASSERT_TRUE(driver->tap(back)) << driver->lastError();
    settleScreens();
    ASSERT_EQ(homeNav()->viewControllers().size(), 1u) << "the back button returns to the home page";
    openMore();
    openDelivery();
    tapTab(screen()->navTabBar(), 1);
    // The row is looked up by waybill, since its position on the reopened screen is not assumed.
    const auto again = std::find_if(list(1)->dataArray().begin(), list(1)->dataArray().end(),
        [&](const auto& model) { return model->waybillCode() == task->waybillCode(); });
    ASSERT_NE(again, list(1)->dataArray().end());
    // The count of 2 outlives the screen, so it is kept with the task in the store and not in the
    // cell.
    EXPECT_EQ((*again)->callPhoneNum(), 2);
    EXPECT_EQ(cell(1, again - list(1)->dataArray().begin())->topCallView()->callNumLab()->text(), "拨号(2)");
}

// Deliver and reject, one table: the result code decides the task's state whichever was asked.
TEST_F(DeliveryScreenTest, TheResultCodeDecidesWhatHappensToTheTask)
{
    // Where the case's task ends up: the done tab as delivered or rejected, gone from every list,
    // or still waiting on "待送货".
    enum class Ends { Delivered, Rejected, Removed, Unchanged };
    struct Case {
        const char* name;
        bool reject;
        std::optional<int> state; // set through /control/deliveries/state
        std::optional<json> fault; // on the action's call
        Ends ends;
        const char* notice; // a fading notice, or ""
        const char* alertMessage; // the alert "提示", or ""
        bool cancel = false; // "取消" in the confirmation or the reasons
    };
    const Case cases[] = {
        { "delivered", false, std::nullopt, std::nullopt, Ends::Delivered, "操作成功", "" },
        { "rejected", true, std::nullopt, std::nullopt, Ends::Rejected, "操作成功", "" },
        { "delivery, already delivered elsewhere", false, 1, std::nullopt, Ends::Delivered,
            "该订单已在其他终端操作完成送货", "" },
        { "rejection, already delivered elsewhere", true, 1, std::nullopt, Ends::Delivered,
            "该订单已在其他终端操作完成送货", "" },
        { "delivery, already rejected elsewhere", false, 2, std::nullopt, Ends::Rejected, "该订单已在其他终端操作拒收",
            "" },
        { "rejection of a deleted order", true, 3, std::nullopt, Ends::Removed, "此订单已删除", "" },
        { "delivery of a deleted order", false, 3, std::nullopt, Ends::Removed, "此订单已删除", "" },
        { "another code", false, std::nullopt, json { { "envelope", { { "code", 1002 }, { "msg", "订单状态异常" } } } },
            Ends::Unchanged, "", "订单状态异常" },
        { "a dropped connection", false, std::nullopt, json { { "drop", true } }, Ends::Unchanged, "网络错误！", "" },
        { "a body that is not JSON", true, std::nullopt, json { { "body", "<html>busy</html>" } }, Ends::Unchanged,
            "网络错误！", "" },
        { "an object without code", false, std::nullopt, json { { "envelope", { { "msg", "ok" } } } }, Ends::Unchanged,
            "网络错误！", "" },
        { "cancelled delivery", false, std::nullopt, std::nullopt, Ends::Unchanged, "", "", true },
        { "cancelled rejection", true, std::nullopt, std::nullopt, Ends::Unchanged, "", "", true },
    };
    logInAndAwaitHome();
    openMore();
    openDelivery();
    // A serial number gives each case its own waybill, so a case never meets a task that an
    // earlier case left behind.
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string waybill = "QH-RESULT-" + std::to_string(++serial);
        addTask(waybill);
        // The new task is handed over with the rest and, being the latest, becomes row 0 of the
        // second tab.
        fetchAndTakeOver();
        ASSERT_EQ(waybills(1).front(), waybill);
        // Sets the server-side state before the action, as if another terminal had already acted
        // on the task.
        if (c.state)
            controlOk("/control/deliveries/state", { { "waybillCode", waybill }, { "state", *c.state } });
        // The fault is put only on the call this case makes, so the reasons fetch of a rejection
        // still gets a real answer.
        if (c.fault)
            addFaultOn(c.reject ? "deliveryReject" : "deliverySign", *c.fault);
        const auto shown = cell(1, 0);
        ASSERT_TRUE(shown);
        const uint64_t mark = lastSeq();
        const std::string call = c.reject ? "/pzt/deliveryReject" : "/pzt/deliverySign";

        // Delivering asks for confirmation before any request. Rejecting first fetches the
        // reasons, so that tap is wrapped in `whileRequest`.
        if (!c.reject) {
            ASSERT_TRUE(driver->tap(shown->doneBtn())) << driver->lastError();
            const auto alert = platform::UIAlertView::visibleAlert();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->message(), "是否确定完成送货？");
            if (c.cancel) {
                ASSERT_TRUE(driver->chooseAlertButton("取消"));
            } else {
                ASSERT_TRUE(whileRequest(list(1), [&] { ASSERT_TRUE(driver->chooseAlertButton("确定")); }));
            }
        } else {
            // A cancelled rejection still makes this reasons request; only the rejection itself is
            // never sent.
            ASSERT_TRUE(whileRequest(list(1), [&] { ASSERT_TRUE(driver->tap(shown->refuseBtn())); }));
            const auto reasons = platform::UIAlertView::visibleAlert();
            ASSERT_TRUE(reasons);
            EXPECT_EQ(reasons->title(), "请选择拒收原因");
            ASSERT_EQ(reasons->numberOfButtons(), 6);
            EXPECT_EQ(reasons->buttonTitleAtIndex(0), "取消");
            EXPECT_EQ(reasons->buttonTitleAtIndex(1), "客户拒收");
            if (c.cancel) {
                ASSERT_TRUE(driver->chooseAlertButton("取消"));
            } else {
                // Button 2 is the second reason after "取消", and its code 2 is what the request
                // carries.
                ASSERT_TRUE(whileRequest(list(1), [&] { ASSERT_TRUE(driver->chooseAlertButtonAtIndex(2)); }));
                const auto sent = requestsSince(mark, call);
                ASSERT_EQ(sent.size(), 1u);
                EXPECT_EQ(formField(sent[0], "rejectReasonType"), "2");
            }
        }
        // The action's local time and its notice, before the notice fades.
        const std::string actedAt = CFunction::stringFromDate(platform::NSDate::date());
        // A cancelled case sends nothing to the action's path; every other case sends exactly one
        // request.
        EXPECT_EQ(requestsSince(mark, call).size(), c.cancel ? 0u : 1u);
        if (*c.notice) {
            EXPECT_TRUE(driver->findViewByText(c.notice)) << driver->describeScreen().dump();
        }
        const auto alert = platform::UIAlertView::visibleAlert();
        if (*c.alertMessage) {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title(), "提示");
            EXPECT_EQ(alert->message(), c.alertMessage);
        } else {
            EXPECT_FALSE(alert);
        }
        EXPECT_EQ(screen()->navTabBar()->currentIndex(), 1);
        // Lets the notice fade and the list settle before the tabs are switched.
        driver->advance(kPause);
        settleScreens();

        tapTab(screen()->navTabBar(), 2);
        const auto done = row(2, waybill);
        switch (c.ends) {
        case Ends::Delivered:
        case Ends::Rejected: {
            EXPECT_FALSE(row(1, waybill));
            ASSERT_TRUE(done);
            const bool rejected = c.ends == Ends::Rejected;
            EXPECT_EQ(done->haveRefuse(), rejected ? 1 : 0);
            const auto doneCodes = waybills(2);
            // The row's index in the done tab comes from its position among that tab's waybills,
            // which feeds `cell()`.
            const auto doneCell = cell(2, std::find(doneCodes.begin(), doneCodes.end(), waybill) - doneCodes.begin());
            ASSERT_TRUE(doneCell);
            EXPECT_EQ(doneCell->statusLab()->text(), rejected ? "拒收" : "送完");
            EXPECT_EQ(doneCell->deliveryTime()->text(), rejected ? "拒收时间" : "完成时间");
            // The local time of the action.
            EXPECT_EQ(doneCell->orderTime()->text(), actedAt);
            break;
        }
        case Ends::Removed:
            EXPECT_FALSE(done);
            EXPECT_FALSE(row(1, waybill));
            break;
        case Ends::Unchanged:
            EXPECT_FALSE(done);
            EXPECT_TRUE(row(1, waybill));
            break;
        }
        // Sets the case's task to state 1, the state the table pairs with "delivered elsewhere",
        // and drops every fault so none reaches the next case.
        controlOk("/control/deliveries/state", { { "waybillCode", waybill }, { "state", 1 } });
        control("DELETE", "/control/faults");
    }
}

// Reason lists with unusable entries: a reason needs both its code and its name.
TEST_F(DeliveryScreenTest, ReasonsWithoutACodeOrANameAreLeftOut)
{
    struct Case {
        const char* name;
        json reply;
        std::vector<std::string> buttons; // after "取消"; none: no alert
        std::string sentCode; // what the first reason sends
        const char* message = ""; // the alert "提示" instead
    };
    const Case cases[] = {
        { "one without a code",
            { { "code", 0 },
                { "data",
                    json::array({ { { "typeName", "无码" } }, { { "typeCode", 7 }, { "typeName", "有码" } } }) } },
            { "有码" }, "7" },
        { "one without a name",
            { { "code", "0" },
                { "data", json::array({ { { "typeCode", 1 } }, { { "typeCode", "9" }, { "typeName", "九" } } }) } },
            { "九" }, "9" },
        { "all unusable",
            { { "code", 0 }, { "data", json::array({ { { "typeCode", 1 } }, { { "typeName", "X" } }, nullptr, 5 }) } },
            {}, "" },
        { "empty", { { "code", 0 }, { "data", json::array() } }, {}, "" },
        { "not a list", { { "code", 0 }, { "data", { { "typeCode", 1 } } } }, {}, "" },
        { "refused", { { "code", 12 }, { "msg", "原因获取失败" } }, {}, "", "原因获取失败" },
    };
    logInAndAwaitHome();
    openMore();
    openDelivery();
    // One handed-over task serves every case; each case's failing rejection keeps it on "待送货".
    fetchAndTakeOver();
    const auto shown = cell(1, 0);
    ASSERT_TRUE(shown);
    const std::string waybill = shown->curModel()->waybillCode().value_or("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reasons call answers with this case's envelope instead of the server's list.
        addFaultOn("getRejectReason", { { "envelope", c.reply } });
        // The rejection itself is refused, so the task stays for the next case.
        addFaultOn("deliveryReject", { { "envelope", { { "code", 1002 }, { "msg", "稍后再试" } } } });
        const uint64_t mark = lastSeq();
        ASSERT_TRUE(whileRequest(list(1), [&] { ASSERT_TRUE(driver->tap(cell(1, 0)->refuseBtn())); }));
        const auto alert = platform::UIAlertView::visibleAlert();
        // A refused reasons call gives an alert with its message. An empty or unusable list gives
        // no alert at all.
        if (*c.message) {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->message(), c.message);
        } else if (c.buttons.empty()) {
            EXPECT_FALSE(alert);
        } else {
            ASSERT_TRUE(alert);
            std::vector<std::string> titles;
            // Button 0 is "取消", so the reason titles start at index 1.
            for (long i = 1; i < alert->numberOfButtons(); ++i)
                titles.push_back(alert->buttonTitleAtIndex(i).value_or(""));
            EXPECT_EQ(titles, c.buttons);
            // Picks the first usable reason. Its code, given as a number or a numeric string, is
            // sent as typed in the table.
            ASSERT_TRUE(whileRequest(list(1), [&] { ASSERT_TRUE(driver->chooseAlertButtonAtIndex(1)); }));
            const auto sent = requestsSince(mark, "/pzt/deliveryReject");
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(formField(sent[0], "rejectReasonType"), c.sentCode);
        }
        if (c.buttons.empty()) {
            EXPECT_TRUE(requestsSince(mark, "/pzt/deliveryReject").empty());
        }
        driver->advance(kPause);
        settleScreens();
        control("DELETE", "/control/faults");
        // The refused rejection leaves the task in place for the next case.
        EXPECT_TRUE(row(1, waybill));
    }
}

// The fetch's replies: what is stored, what is shown.
TEST_F(DeliveryScreenTest, TheFetchStoresOnlyUsableReplies)
{
    logInAndAwaitHome();
    openMore();
    openDelivery();
    // The opening fetch has already stored a real query time, the starting point of the expected
    // value below.
    const std::string demoQueryTime = storedQueryTime();
    ASSERT_NE(demoQueryTime, "0");
    const auto now = CFunction::stringFromDate(platform::NSDate::date());
    // A task shaped like a list reply's entry, handed over now, at 3.5 per task.
    const auto task = [&](const std::string& waybill) {
        return json { { "waybillCode", waybill }, { "receiver", "赵六" }, { "receiverTel", "13700000000" },
            { "recevierAddress", "本镇" }, { "handoverTimeStr", now }, { "receiveMoney", 3.5 } };
    };
    struct Case {
        const char* name;
        json reply;
        std::optional<std::string> storedTime; // nothing: unchanged
        bool taskStored;
        const char* message = "";
    };
    const Case cases[] = {
        { "deliveries null",
            { { "code", 0 }, { "data", { { "deliveries", nullptr }, { "queryTime", 1700000000001 } } } },
            "1700000000001", false },
        { "deliveries empty",
            { { "code", 0 }, { "data", { { "deliveries", json::array() }, { "queryTime", "1700000000002" } } } },
            "1700000000002", false },
        { "a task",
            { { "code", 0 },
                { "data", { { "deliveries", json::array({ task("QH-FETCH-1") }) }, { "queryTime", 1700000000003 } } } },
            "1700000000003", true },
        { "queryTime absent", { { "code", 0 }, { "data", { { "deliveries", json::array({ task("QH-FETCH-2") }) } } } },
            std::nullopt, false },
        { "queryTime null",
            { { "code", 0 },
                { "data", { { "deliveries", json::array({ task("QH-FETCH-3") }) }, { "queryTime", nullptr } } } },
            std::nullopt, false },
        { "queryTime not a number",
            { { "code", 0 },
                { "data", { { "deliveries", json::array({ task("QH-FETCH-4") }) }, { "queryTime", "abc" } } } },
            std::nullopt, false },
        { "queryTime negative",
            { { "code", 0 },
                { "data", { { "deliveries", json::array({ task("QH-FETCH-5") }) }, { "queryTime", -5 } } } },
            std::nullopt, false },
        { "queryTime a fraction",
            { { "code", 0 },
                { "data", { { "deliveries", json::array({ task("QH-FETCH-6") }) }, { "queryTime", 1.5 } } } },
            std::nullopt, false },
        { "a refusal", { { "code", 3 }, { "msg", "服务繁忙" } }, std::nullopt, false, "服务繁忙" },
        { "no code", { { "data", { { "deliveries", json::array({ task("QH-FETCH-7") }) }, { "queryTime", 1 } } } },
            std::nullopt, false },
    };
    // Carried from case to case: a case that stores nothing must leave the previous case's time in
    // the store.
    std::string expectedTime = demoQueryTime;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The next fetch gets this envelope; `times` 1 lets later fetches reach the server again.
        addFaultOn("getDeliveryTaskList", { { "envelope", c.reply } });
        const size_t before = list(0)->dataArray().size();
        ASSERT_TRUE(whileRequest(list(0), [&] { tapButton("收单"); }));
        if (c.storedTime)
            expectedTime = *c.storedTime;
        EXPECT_EQ(storedQueryTime(), expectedTime);
        // A task is stored only alongside a usable `queryTime`: a whole, non-negative number or
        // numeric string. A reply with an unusable time or no code stores neither.
        EXPECT_EQ(list(0)->dataArray().size(), before + (c.taskStored ? 1 : 0));
        const auto alert = platform::UIAlertView::visibleAlert();
        if (*c.message) {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title(), "提示");
            EXPECT_EQ(alert->message(), c.message);
        } else {
            EXPECT_FALSE(alert);
        }
        driver->advance(kPause);
        settleScreens();
    }

    // A task the service sends again after it was taken over goes back to hand over, its calls
    // forgotten.
    fetchAndTakeOver();
    const auto taken = list(1)->dataArray().front();
    // One call on the taken task, so the reset to 0 below can be seen.
    ASSERT_TRUE(driver->tap(cell(1, 0)->topCallView()));
    settleScreens();
    json again = task(taken->waybillCode().value_or(""));
    // The same waybill and hand-over time come back, as if the service sent the task again.
    again["handoverTimeStr"] = taken->handoverTimeStr().value_or(now);
    tapTab(screen()->navTabBar(), 0);
    addFaultOn("getDeliveryTaskList",
        { { "envelope",
            { { "code", 0 },
                { "data", { { "deliveries", json::array({ again }) }, { "queryTime", 1700000000009 } } } } } });
    ASSERT_TRUE(whileRequest(list(0), [&] { tapButton("收单"); }));
    ASSERT_TRUE(row(0, taken->waybillCode().value_or("")));
    // The task returns to "待交接" with its call count back at 0 and its label showing no count.
    EXPECT_EQ(row(0, taken->waybillCode().value_or(""))->callPhoneNum(), 0);
    EXPECT_EQ(cell(0, 0)->bottomCallView()->callNumLab()->text(), "拨号");
}

// Totals of the tasks in the store, in whole fen.
TEST_F(DeliveryScreenTest, TheTotalsAddWholeFen)
{
    struct Case {
        const char* name;
        std::vector<float> amounts;
        const char* count;
        const char* amount;
    };
    // Each amount becomes whole fen before it is summed. 5, 5 and 2.5 give 500 + 500 + 250 = 1250,
    // shown as "12.50". 33333.33 gives 3333333 fen, and three of them make 9999999, "99999.99". A
    // thousand of 19.99 give 1999 × 1000, "19990.00".
    const Case cases[] = {
        { "three small amounts", { 5, 5, 2.5f }, "共 3 单", "12.50 元" },
        { "three large ones", std::vector<float>(3, 33333.33f), "共 3 单", "99999.99 元" },
        { "a thousand of 19.99", std::vector<float>(1000, 19.99f), "共 1000 单", "19990.00 元" },
    };
    logInAndAwaitHome();
    openMore();
    openDelivery();
    const auto store = deliveryStore();
    const auto handover = CFunction::stringFromDate(platform::NSDate::date());
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<DeliveryModel>> rows;
        // The models are built and stored inside the app, straight into the store with no request.
        inApp([&] {
            for (float amount : c.amounts) {
                auto model = DeliveryModel::create();
                model->setWaybillCode("QH-SUM-" + std::to_string(++serial));
                model->setReceiver(std::string("钱七"));
                model->setHandoverTimeStr(handover);
                model->setReceiveMoney(amount);
                // Type 1 is the type the "待送货" list shows, and with nothing handed over, only
                // these rows count there.
                model->setDeliveryType(1);
                store->updateDeliveryModel(model);
                rows.push_back(model);
            }
            return 0;
        });
        // Leaving the tab and coming back makes the second list show the rows just stored.
        tapTab(screen()->navTabBar(), 2);
        tapTab(screen()->navTabBar(), 1);
        const auto& listed = list(1);
        EXPECT_EQ(listed->orderNumLab()->text(), c.count);
        EXPECT_EQ(listed->totalMoneyLab()->text(), c.amount);
        // The numbers in red and font 17; the amount ends 15 points from the bar's right edge.
        const auto amount = listed->totalMoneyLab()->attributedText();
        ASSERT_TRUE(amount);
        const auto figures = amount->attributesAtIndex(0);
        ASSERT_TRUE(figures.font);
        EXPECT_EQ(figures.font->pointSize(), 17);
        EXPECT_EQ(figures.foregroundColor, platform::UIColor::rgb255(232, 76, 61));
        const auto frame = listed->totalMoneyLab()->frame();
        EXPECT_DOUBLE_EQ(frame.origin.x + frame.size.width, listed->bottomBar()->frame().size.width - 15);
        const auto count = listed->orderNumLab()->attributedText();
        ASSERT_TRUE(count);
        // Index 2 is the count's first digit; it and the amount are at size 17.
        EXPECT_EQ(count->attributesAtIndex(2).font->pointSize(), 17);
        EXPECT_FALSE(count->attributesAtIndex(0).font.has_value()) << "共 keeps the label's font";
        // Removing the case's rows lets each case's totals start from the same empty list.
        inApp([&] {
            for (const auto& model : rows)
                store->deleteDeliveryModel(model);
            return 0;
        });
    }
}

// A list popped while its fetch or an action runs: the reply finds nothing to change.
TEST_F(DeliveryScreenTest, AListGoneWhileItsRequestRunsTouchesNothing)
{
    logInAndAwaitHome();
    openMore();
    openDelivery();
    fetchAndTakeOver();
    const std::string waybill = list(1)->dataArray().front()->waybillCode().value_or("");
    const uint64_t mark = lastSeq();
    // The server holds the sign call's answer until `releaseHeld` gets this id, so the request is
    // still running when the screen goes.
    const int64_t held = addFaultOn("deliverySign", { { "hold", true } });
    ASSERT_TRUE(driver->tap(cell(1, 0)->doneBtn()));
    ASSERT_TRUE(driver->chooseAlertButton("确定"));
    // Weak pointers only, so the test itself keeps neither the list nor the screen alive.
    std::weak_ptr<DeliveryListTableVC> weakList = list(1);
    std::weak_ptr<DeliveryVC> weakScreen = screen();
    homeNav()->popToRootViewControllerAnimated(false);
    settleScreens();
    // Both must be freed while the request still runs, so nothing pending holds the list or the
    // screen.
    EXPECT_TRUE(runUntil([&] { return weakScreen.expired() && weakList.expired(); }));
    // The held answer goes out now, and whatever it would have started runs.
    releaseHeld(held);
    // The log entry shows the held answer has gone out; `runUntilQuiet` then lets whatever it
    // started run to the end.
    ASSERT_TRUE(runUntil([&] { return !server_->requestLog().since(mark, "/pzt/deliverySign").empty(); }));
    ASSERT_TRUE(fieldlark::test::runUntilQuiet());
    // The task keeps type 1 in the store: the answer reached no list, so nothing moved the task.
    const auto stored = inApp([&] { return deliveryStore()->getAllDeliveryModelWithType(1); });
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [&](const auto& m) { return m->waybillCode() == waybill; }))
        << "the answer of a gone list changes nothing in the store";
    EXPECT_FALSE(driver->findViewByText("操作成功"));
}

} // namespace fieldlark::test
