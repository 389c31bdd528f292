/*
 * Tests VcNetManager against the fixture's fake server. Each test makes managers with makeManager,
 * sends requests with requestWithReqSet, and drives the main run loop with runUntil until the
 * completion blocks run. It then checks what the Outcome recorders captured, the progress view on
 * the fixture's screen, and the server's request log. Held requests (holdRequests, releaseHeld)
 * keep replies pending, so the progress view, a cancelling tap and invalidation can be seen while
 * a request is still running. OwningScreen adds a screen that owns its manager, to show that a
 * screen destroyed before its reply arrives is never reached.
 */
#include "Common/net/VcNetManager.h"

#include <gtest/gtest.h>

#include "Common/net/NetHUDView.h"
#include "platform/net/NSURLError.h"
#include "tests/Common/NetFixture.h"

namespace {

using fieldlark::test::NetFixture;
using nlohmann::json;

// What one completion block received, and how often it ran.
struct Outcome {
    // Tests expect exactly 1, which proves the block ran once and not again.
    int calls = 0;
    std::optional<json> object;
    std::optional<platform::NSError> error;
    // Starts true and is ANDed on each call, so a single call off the main thread leaves it false
    // for good.
    bool onMainThread = true;

    VcNetManager::CompletionHandler recorder()
    {
        // Captures this as a raw pointer, so the Outcome must outlive the block. Every test waits
        // for calls before its Outcome leaves scope.
        return [this](std::optional<json> reply, std::optional<platform::NSError> failure) {
            ++calls;
            // Each call overwrites the previous one, so only the last reply is kept; calls shows
            // whether there was more than one.
            object = std::move(reply);
            error = std::move(failure);
            onMainThread = onMainThread && platform::RunLoop::main().isMainThread();
        };
    }
};

class VcNetManagerTest : public NetFixture {
protected:
    // canCancel defaults to true, so only the tap test passes false to make a request that a tap
    // must not end.
    static std::shared_ptr<HVKNetShowSetup> showing(bool showHUD, bool canCancel = true)
    {
        auto show = HVKNetShowSetup::create();
        show->setShowHUD(showHUD);
        show->setCanCancel(canCancel);
        return show;
    }

    // Lets the progress view's fade run out on the virtual clock.
    void finishFades()
    {
        // Moves the virtual clock 0.1 s past the fade's duration so the fade's timer is due, then
        // runPending runs the work that became due.
        platform::RunLoop::main().advance(platform::MBProgressHUD::animationDuration + 0.1);
        platform::RunLoop::main().runPending();
    }

    std::shared_ptr<platform::MBProgressHUD> hudOnScreen() const
    {
        // Null once no progress view is attached to the screen's view, which is how tests see that
        // it has gone.
        return platform::MBProgressHUD::HUDForView(screen->view());
    }

    void TearDown() override
    {
        // Cancels every manager's tasks first, then waits until none reports a running request, so
        // no request from one test is still running when the next begins.
        for (const auto& manager : managers)
            manager->invalidateSessionCancelingTasks(true);
        // The result is ignored: a manager that never settles only ends the wait at the timeout.
        runUntil([&] {
            for (const auto& manager : managers)
                if (manager->runningRequestCount() > 0)
                    return false;
            return true;
        });
        managers.clear();
        NetFixture::TearDown();
    }

    std::shared_ptr<VcNetManager> makeManager()
    {
        // Each manager is bound to the fixture's screen and recorded so TearDown can invalidate
        // it.
        managers.push_back(VcNetManager::initWithVc(screen));
        return managers.back();
    }

    std::vector<std::shared_ptr<VcNetManager>> managers;
};

TEST_F(VcNetManagerTest, DeliversTheDecodedReplyOnceOnTheMainThread)
{
    auto manager = makeManager();
    Outcome outcome;
    manager->requestWithReqSet(homeRequest(), showing(false), outcome.recorder());
    ASSERT_TRUE(runUntil([&] { return outcome.calls > 0; }));
    // Running pending work after the first call gives a second, already dispatched call the chance
    // to show up in calls.
    platform::RunLoop::main().runPending();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.onMainThread);
    EXPECT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.object);
    EXPECT_EQ((*outcome.object)["code"], json(0)) << outcome.object->dump();
    // A request made with showHUD false leaves neither a view on screen nor one held by the
    // manager.
    EXPECT_EQ(hudOnScreen(), nullptr);
    EXPECT_EQ(manager->hud(), nullptr);
}

TEST_F(VcNetManagerTest, RepliesAreDecodedWhateverTheirStatus)
{
    // fault is the reply the server is told to give; object is what the completion block must
    // receive.
    struct Case {
        const char* name;
        json fault;
        std::optional<json> object;
    };
    // Across the three cases the status never becomes an NSError: a JSON body is decoded even on a
    // 500, and a non-JSON or empty body gives neither object nor error.
    const Case cases[] = {
        { "500 with a JSON body gives the object",
            { { "status", 500 }, { "body", R"({"code":5000,"msg":"服务器内部错误"})" },
                { "contentType", "application/json" } },
            json { { "code", 5000 }, { "msg", "服务器内部错误" } } },
        { "an HTML error page gives no object and no error",
            { { "status", 502 }, { "body", "<html><body>Bad Gateway</body></html>" } }, std::nullopt },
        { "an empty body gives no object and no error", { { "status", 200 }, { "body", "" } }, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json fault = c.fault;
        // Binds the fault to the home request's path and uses it once, so each case's request gets
        // exactly its own reply.
        fault["path"] = "/pzt/index";
        fault["times"] = 1;
        addFault(fault);
        auto manager = makeManager();
        Outcome outcome;
        manager->requestWithReqSet(homeRequest(), showing(false), outcome.recorder());
        ASSERT_TRUE(runUntil([&] { return outcome.calls > 0; }));
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.error);
        EXPECT_EQ(outcome.object, c.object);
    }
}

TEST_F(VcNetManagerTest, SendsTheTicketHeadersFromTheUserDefaults)
{
    struct Case {
        const char* name;
        std::optional<std::string> pin;
        std::optional<std::string> tgt;
    };
    // The pin is stored escaped and is expected in the header exactly as stored.
    const Case cases[] = {
        { "both stored", backend::testing::escape(user.pin), user.tgt },
        { "no pin stored", std::nullopt, user.tgt },
        { "nothing stored", std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the server's log so loggedRequests sees only this case's request.
        control("DELETE", "/control/requests");
        storeTicket(c.pin, c.tgt);
        auto manager = makeManager();
        Outcome outcome;
        auto setup = homeRequest();
        // Together with the block below: key a is given by both and must arrive as "block", and b
        // must survive, so the block's keys are merged over the params.
        setup->setParams({ { "a", "params" }, { "b", "kept" } });
        setup->setAdditionalParamsBlock([] { return json { { "a", "block" } }; });
        manager->requestWithReqSet(setup, showing(false), outcome.recorder());
        ASSERT_TRUE(runUntil([&] { return outcome.calls > 0; }));

        const json logged = loggedRequests("/pzt/index");
        ASSERT_EQ(logged.size(), 1u);
        const json& entry = logged[0];
        EXPECT_EQ(entry["method"], "POST");
        std::map<std::string, std::string> headers;
        // The log holds headers as name/value pairs; the lookup below ignores case, so a change in
        // header-name case does not fail the test.
        for (const auto& pair : entry["headers"])
            headers[pair[0].get<std::string>()] = pair[1].get<std::string>();
        const auto header = [&](const std::string& name) -> std::optional<std::string> {
            for (const auto& [key, value] : headers)
                if (strcasecmp(key.c_str(), name.c_str()) == 0)
                    return value;
            return std::nullopt;
        };
        EXPECT_EQ(header("pin"), c.pin);
        EXPECT_EQ(header("tgt"), c.tgt);
        // wsKey carries the same value as tgt, and both are absent when no tgt is stored.
        EXPECT_EQ(header("wsKey"), c.tgt);
        EXPECT_EQ(entry["decoded"]["a"], "block");
        EXPECT_EQ(entry["decoded"]["b"], "kept");
    }
}

TEST_F(VcNetManagerTest, ProgressViewCoversTheScreenWhileAShowingRequestRuns)
{
    // Both replies are held back, so the showing request is still running when the view is read.
    const int64_t held = holdRequests({ { "path", "/pzt/index" }, { "times", 2 } });
    auto manager = makeManager();
    Outcome quiet;
    Outcome shown;
    manager->requestWithReqSet(homeRequest(), showing(false), quiet.recorder());
    // Waits until the quiet request is in flight, or has completed, before reading the view.
    ASSERT_TRUE(runUntil([&] { return quiet.calls > 0 || manager->runningRequestCount() == 1; }));
    platform::RunLoop::main().runPending();
    EXPECT_EQ(hudOnScreen(), nullptr) << "a request without showHUD shows nothing";

    manager->requestWithReqSet(homeRequest(), showing(true), shown.recorder());
    ASSERT_TRUE(runUntil([&] { return hudOnScreen() != nullptr; }));
    const auto hud = hudOnScreen();
    EXPECT_EQ(manager->hud(), hud);
    EXPECT_EQ(hud->superview(), screen->view());
    EXPECT_EQ(hud->frame(), screen->view()->bounds());
    // The points range from near the top-left corner to near the bottom-right corner of the
    // screen.
    for (const platform::CGPoint point : { platform::CGPoint { 1, 1 }, platform::CGPoint { 319, 567 },
             platform::CGPoint { 160, 284 }, platform::CGPoint { 10, 500 } }) {
        window->layoutIfNeeded();
        const auto hit = window->hitTest(point, nullptr);
        // Every hit lands on the progress view or inside it, so the view takes all touches meant
        // for the screen.
        EXPECT_TRUE(hit && (hit == hud || hit->isDescendantOfView(hud))) << point.x << "," << point.y;
    }

    releaseHeld(held);
    // hud() clears once both requests complete, but the view leaves the screen only after its
    // fade, hence finishFades.
    ASSERT_TRUE(runUntil([&] { return quiet.calls == 1 && shown.calls == 1 && manager->hud() == nullptr; }));
    finishFades();
    EXPECT_EQ(hudOnScreen(), nullptr);
    EXPECT_TRUE(shown.object);
}

TEST_F(VcNetManagerTest, ATapCancelsOnlyTheCancellableRequests)
{
    const int64_t held = holdRequests({ { "path", "/pzt/index" }, { "times", 2 } });
    auto manager = makeManager();
    Outcome cancellable;
    Outcome kept;
    manager->requestWithReqSet(homeRequest(), showing(true, true), cancellable.recorder());
    manager->requestWithReqSet(homeRequest(), showing(true, false), kept.recorder());
    ASSERT_TRUE(runUntil([&] { return hudOnScreen() != nullptr; }));
    // Lets the show animation finish before the content view is tapped.
    finishFades();

    const auto content = std::dynamic_pointer_cast<NetHUDView>(hudOnScreen()->customView());
    ASSERT_TRUE(content);
    ASSERT_TRUE(driver->tap(content)) << driver->lastError();
    ASSERT_TRUE(runUntil([&] { return cancellable.calls > 0; }));
    // A tap ends the cancellable request with NSURLErrorCancelled in NSURLErrorDomain and no
    // object.
    ASSERT_TRUE(cancellable.error);
    EXPECT_EQ(cancellable.error->domain(), platform::NSURLErrorDomain);
    EXPECT_EQ(cancellable.error->code(), platform::NSURLErrorCancelled);
    EXPECT_FALSE(cancellable.object);
    EXPECT_EQ(kept.calls, 0);
    finishFades();
    // The view stays up while a request that may not be cancelled is still running.
    EXPECT_NE(hudOnScreen(), nullptr) << "the request that may not be cancelled still runs";

    releaseHeld(held);
    ASSERT_TRUE(runUntil([&] { return kept.calls > 0 && manager->hud() == nullptr; }));
    finishFades();
    EXPECT_EQ(hudOnScreen(), nullptr);
    EXPECT_TRUE(kept.object);
    EXPECT_FALSE(kept.error);
    EXPECT_EQ(cancellable.calls, 1);
    EXPECT_EQ(kept.calls, 1);
}

TEST_F(VcNetManagerTest, InvalidatingMidRequestCompletesEachRequestOnce)
{
    // The hold id is not kept because the requests are never released; invalidation ends them.
    holdRequests({ { "path", "/pzt/index" }, { "times", 2 } });
    auto manager = makeManager();
    Outcome first;
    Outcome second;
    manager->requestWithReqSet(homeRequest(), showing(true), first.recorder());
    manager->requestWithReqSet(homeRequest(), showing(false), second.recorder());
    ASSERT_TRUE(runUntil([&] { return hudOnScreen() != nullptr; }));

    // Cancels both requests, including the one that shows no view.
    manager->invalidateSessionCancelingTasks(true);
    ASSERT_TRUE(runUntil([&] { return first.calls > 0 && second.calls > 0 && manager->runningRequestCount() == 0; }));
    finishFades();
    for (const Outcome* outcome : { &first, &second }) {
        EXPECT_EQ(outcome->calls, 1);
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->code(), platform::NSURLErrorCancelled);
    }
    EXPECT_EQ(hudOnScreen(), nullptr);

    // An invalidated manager sends nothing more, yet still completes the request it was given.
    control("DELETE", "/control/requests");
    Outcome late;
    // A request given to an invalidated manager still completes, with a cancellation error, rather
    // than being dropped.
    manager->requestWithReqSet(homeRequest(), showing(true), late.recorder());
    ASSERT_TRUE(runUntil([&] { return late.calls > 0; }));
    platform::RunLoop::main().runPending();
    EXPECT_EQ(late.calls, 1);
    ASSERT_TRUE(late.error);
    EXPECT_EQ(late.error->code(), platform::NSURLErrorCancelled);
    EXPECT_TRUE(loggedRequests("/pzt/index").empty());
}

TEST_F(VcNetManagerTest, InvalidatingWithoutCancellingLetsRequestsFinish)
{
    const int64_t held = holdRequests({ { "path", "/pzt/index" }, { "times", 1 } });
    auto manager = makeManager();
    Outcome outcome;
    manager->requestWithReqSet(homeRequest(), showing(false), outcome.recorder());
    // Invalidating without cancelling leaves the queued request free to go out and finish
    // normally.
    manager->invalidateSessionCancelingTasks(false);
    // heldRequests counts the requests that reached the server and are being held.
    ASSERT_TRUE(runUntil([&] { return heldRequests(held) == 1; })) << "the request still goes out";
    releaseHeld(held);
    ASSERT_TRUE(runUntil([&] { return outcome.calls > 0; }));
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.object);
}

// A screen that owns its manager, as the application's screens do, and whose completion blocks
// hold it weakly.
class OwningScreen : public platform::UIViewController {
public:
    static std::shared_ptr<OwningScreen> create()
    {
        // The manager is made with the screen itself, so the screen owns its manager.
        std::shared_ptr<OwningScreen> screen(new OwningScreen());
        screen->netManager = VcNetManager::initWithVc(screen);
        return screen;
    }

    void load(const std::shared_ptr<HVKRequestSetup>& setup, int* completions, int* reachedScreen, bool showHUD)
    {
        auto show = HVKNetShowSetup::create();
        show->setShowHUD(showHUD);
        // The block holds the screen only weakly, so a pending request cannot keep the screen
        // alive.
        std::weak_ptr<OwningScreen> weakSelf = sharedAs<OwningScreen>();
        netManager->requestWithReqSet(setup, show,
            [weakSelf, completions, reachedScreen](std::optional<json> reply, std::optional<platform::NSError>) {
                // Counted before the lock, so completions counts every call while reachedScreen
                // counts only calls that found the screen alive.
                ++*completions;
                auto self = weakSelf.lock();
                if (!self)
                    return;
                ++*reachedScreen;
                self->lastReply = std::move(reply);
            });
    }

    std::shared_ptr<VcNetManager> netManager;
    std::optional<json> lastReply;
};

TEST_F(VcNetManagerTest, AScreenDestroyedFirstIsNeverTouched)
{
    struct Case {
        const char* name;
        bool invalidateInTeardown;
    };
    const Case cases[] = {
        { "screen invalidates its manager as it goes", true },
        { "screen drops its manager without invalidating", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t held = holdRequests({ { "path", "/pzt/index" }, { "times", 1 } });
        auto owning = OwningScreen::create();
        // Makes the owning screen the root, so the progress view attaches to its view.
        window->setRootViewController(owning);
        int completions = 0;
        int reachedScreen = 0;
        owning->load(homeRequest(), &completions, &reachedScreen, true);
        ASSERT_TRUE(runUntil([&] { return owning->netManager->hud() != nullptr; }));
        // Held weakly so the test itself does not keep the manager alive.
        std::weak_ptr<VcNetManager> manager = owning->netManager;

        if (c.invalidateInTeardown)
            owning->netManager->invalidateSessionCancelingTasks(true);
        // Putting the fixture's screen back makes the window let go of the owning screen.
        window->setRootViewController(screen);
        std::weak_ptr<OwningScreen> gone = owning;
        owning.reset();
        // Proves that nothing else holds the screen, including the manager's pending request.
        ASSERT_TRUE(gone.expired());

        releaseHeld(held);
        ASSERT_TRUE(runUntil([&] { return completions > 0; }));
        finishFades();
        platform::RunLoop::main().runPending();
        EXPECT_EQ(completions, 1);
        // The block ran once but found the screen gone, so it touched nothing on the screen.
        EXPECT_EQ(reachedScreen, 0);
        if (c.invalidateInTeardown) {
            ASSERT_TRUE(runUntil([&] { return manager.expired(); })) << "an invalidated manager is released";
        } else if (auto alive = manager.lock()) {
            // Never invalidated: it lives on with its session, as designed; end it here.
            alive->invalidateSessionCancelingTasks(true);
        }
    }
}

} // namespace
