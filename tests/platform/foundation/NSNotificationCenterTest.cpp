#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NotificationNames.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// An observer that registers and removes itself as application code does.
class Listener {
public:
    explicit Listener(std::vector<std::string>& heard)
        : heard_(heard)
    {
    }
    void observe(const std::shared_ptr<NSNotificationCenter>& center, const std::shared_ptr<Listener>& self,
        const std::string& name, const std::weak_ptr<void>& sender = {})
    {
        // The centre holds the observer for the call, so the raw `this` is alive whenever it runs.
        center->addObserver(
            self, [this](const NSNotification& n) { heard_.push_back(label + ":" + n.name); }, name, sender);
    }
    std::string label = "listener";

private:
    std::vector<std::string>& heard_;
};

class NSNotificationCenterTest : public ::testing::Test {
protected:
    std::shared_ptr<NSNotificationCenter> center = NSNotificationCenter::create();
    std::vector<std::string> heard;
};

TEST_F(NSNotificationCenterTest, DeliversSynchronouslyInRegistrationOrder)
{
    auto first = std::make_shared<Listener>(heard);
    first->label = "first";
    auto second = std::make_shared<Listener>(heard);
    second->label = "second";
    second->observe(center, second, UIApplicationDidBecomeActiveNotification);
    first->observe(center, first, UIApplicationDidBecomeActiveNotification);
    first->observe(center, first, UIApplicationDidEnterBackgroundNotification);

    center->postNotificationName(UIApplicationDidBecomeActiveNotification);
    EXPECT_EQ(heard,
        (std::vector<std::string> { "second:UIApplicationDidBecomeActiveNotification",
            "first:UIApplicationDidBecomeActiveNotification" }));
}

TEST_F(NSNotificationCenterTest, AnObserverThatDiedIsSkippedAndPruned)
{
    auto alive = std::make_shared<Listener>(heard);
    auto dying = std::make_shared<Listener>(heard);
    dying->label = "dying";
    alive->observe(center, alive, "ntinsuccess");
    dying->observe(center, dying, "ntinsuccess");
    ASSERT_EQ(center->observerCountForTesting(), 2u);

    dying.reset(); // gone without removing itself
    center->postNotificationName("ntinsuccess");
    EXPECT_EQ(heard, (std::vector<std::string> { "listener:ntinsuccess" }));
    EXPECT_EQ(center->observerCountForTesting(), 1u);
}

TEST_F(NSNotificationCenterTest, ObserverKeptAliveWhileItsHandlerRuns)
{
    auto owner = std::make_shared<std::shared_ptr<Listener>>(std::make_shared<Listener>(heard));
    std::weak_ptr<Listener> watched = *owner;
    // The handler drops the last outside owner; the centre's hold keeps it alive to the end.
    center->addObserver(
        *owner,
        [&, owner](const NSNotification&) {
            owner->reset();
            EXPECT_FALSE(watched.expired());
            heard.push_back("handled");
        },
        "x");
    center->postNotificationName("x");
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(heard, (std::vector<std::string> { "handled" }));
}

TEST_F(NSNotificationCenterTest, Removal)
{
    auto listener = std::make_shared<Listener>(heard);
    listener->observe(center, listener, UIKeyboardWillShowNotification);
    listener->observe(center, listener, UIKeyboardWillHideNotification);

    center->removeObserver(listener.get(), std::string(UIKeyboardWillShowNotification));
    center->postNotificationName(UIKeyboardWillShowNotification);
    center->postNotificationName(UIKeyboardWillHideNotification);
    EXPECT_EQ(heard, (std::vector<std::string> { "listener:UIKeyboardWillHideNotification" }));

    center->removeObserver(listener.get());
    center->postNotificationName(UIKeyboardWillHideNotification);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(center->observerCountForTesting(), 0u);
}

TEST_F(NSNotificationCenterTest, RemovalDuringAPostStopsLaterDelivery)
{
    auto remover = std::make_shared<int>(0);
    auto removed = std::make_shared<Listener>(heard);
    center->addObserver(
        remover, [&](const NSNotification&) { center->removeObserver(removed.get()); }, "x");
    removed->observe(center, removed, "x");
    auto added = std::make_shared<Listener>(heard);
    added->label = "added";
    center->addObserver(
        remover, [&](const NSNotification&) { added->observe(center, added, "x"); }, "x");

    center->postNotificationName("x");
    EXPECT_TRUE(heard.empty()) << "removed during the post, added during the post: neither hears it";
    center->postNotificationName("x");
    EXPECT_EQ(heard, (std::vector<std::string> { "added:x" }));
}

TEST_F(NSNotificationCenterTest, SenderFilterAndDetails)
{
    auto sender = std::make_shared<int>(1);
    auto otherSender = std::make_shared<int>(2);
    auto listener = std::make_shared<Listener>(heard);
    listener->observe(center, listener, "kNetworkReachabilityChangedNotification", sender);

    center->postNotificationName("kNetworkReachabilityChangedNotification", otherSender);
    center->postNotificationName("kNetworkReachabilityChangedNotification");
    EXPECT_TRUE(heard.empty());
    center->postNotificationName("kNetworkReachabilityChangedNotification", sender);
    EXPECT_EQ(heard.size(), 1u);

    double duration = 0;
    auto keyboard = std::make_shared<int>(0);
    center->addObserver(
        keyboard,
        [&](const NSNotification& n) { duration = n.userInfo.value(UIKeyboardAnimationDurationUserInfoKey, 0.0); },
        std::string(UIKeyboardWillShowNotification));
    center->postNotificationName(UIKeyboardWillShowNotification, nullptr,
        { { UIKeyboardAnimationDurationUserInfoKey, 0.25 },
            { UIKeyboardFrameEndUserInfoKey, { { "x", 0 }, { "y", 352 }, { "width", 320 }, { "height", 216 } } } });
    EXPECT_EQ(duration, 0.25);
}

TEST_F(NSNotificationCenterTest, ObserverOfEveryName)
{
    auto all = std::make_shared<int>(0);
    std::vector<std::string> names;
    center->addObserver(
        all, [&](const NSNotification& n) { names.push_back(n.name); }, std::nullopt);
    center->postNotificationName("a");
    center->postNotificationName("b");
    EXPECT_EQ(names, (std::vector<std::string> { "a", "b" }));
}

} // namespace
