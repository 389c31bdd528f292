/*
 * Checks NSUserDefaults persistence inside a temporary sandbox. Each test builds an
 * ApplicationContext whose preferences file lies under Library/Preferences and is named after the
 * bundle identifier. A second NSUserDefaults created on the same file acts as a restart. Changes
 * stay in memory until synchronize runs, the main RunLoop runs the save that setObject posts, or
 * the instance is destroyed. Registered defaults answer reads but are never written.
 */
#include "tests/support/TemporaryDirectory.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSUserDefaults.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace platform;
using nlohmann::json;

namespace {

class NSUserDefaultsTest : public ::testing::Test {
protected:
    // The run loop is reset before the context exists so no save left by an earlier test can run
    // against this sandbox.
    void SetUp() override
    {
        RunLoop::main().resetForTesting();
        bundle = NSBundle::create({ { "CFBundleIdentifier", "com.test.fieldlarkmgr" } });
        context = ApplicationContext::create(sandbox.path(), bundle).value();
    }
    void TearDown() override { RunLoop::main().resetForTesting(); }

    // A fresh instance on the same sandbox, as after a restart of the application.
    std::shared_ptr<NSUserDefaults> restarted() { return NSUserDefaults::create(context->preferencesFile()); }

    // Members are destroyed in reverse order, so the context and bundle go before the sandbox
    // directory is removed, and any save made on destruction still finds it.
    TemporaryDirectory sandbox;
    std::shared_ptr<NSBundle> bundle;
    std::shared_ptr<ApplicationContext> context;
};

// synchronize writes at once. A key and a value containing percent signs are stored exactly as
// given.
TEST_F(NSUserDefaultsTest, ValuesSurviveARestartAfterSynchronize)
{
    auto defaults = context->userDefaults();
    defaults->setObject(json("jd_%E7%94%A8"), "pin");
    defaults->setObject(json { { "currentServerTime", "1436112000000" } }, "jd_%E7%94%A8");
    defaults->setBool(true, "flag");
    defaults->setInteger(42, "count");
    EXPECT_TRUE(defaults->synchronize());

    EXPECT_EQ(context->preferencesFile(), sandbox.path() / "Library/Preferences/com.test.fieldlarkmgr.json");
    auto fresh = restarted();
    EXPECT_EQ(fresh->stringForKey("pin"), "jd_%E7%94%A8");
    EXPECT_EQ(fresh->dictionaryForKey("jd_%E7%94%A8"), (json { { "currentServerTime", "1436112000000" } }));
    EXPECT_TRUE(fresh->boolForKey("flag"));
    EXPECT_EQ(fresh->integerForKey("count"), 42);
}

// setObject only posts a save to the main run loop. A fresh instance sees nothing until runPending
// runs that save, and destroying the instance writes any change still pending.
TEST_F(NSUserDefaultsTest, ChangesAreSavedByTheRunLoopAndOnDestruction)
{
    auto defaults = NSUserDefaults::create(context->preferencesFile());
    defaults->setObject(json("a"), "first");
    EXPECT_FALSE(restarted()->objectForKey("first")) << "nothing written before the loop runs";
    RunLoop::main().runPending();
    EXPECT_EQ(restarted()->stringForKey("first"), "a");

    defaults->setObject(json("b"), "second");
    defaults.reset();
    EXPECT_EQ(restarted()->stringForKey("second"), "b");
    RunLoop::main().runPending(); // the save posted for the destroyed defaults does nothing
}

// stringForKey gives text for strings, numbers and booleans (false gives "0") and nothing for
// arrays. integerForKey reads a text prefix by the NSString rules, so "12abc" gives 12 and "YES"
// gives 0. It truncates 12.5 to 12 and keeps only the low 32 bits of 1436112000000. boolForKey
// follows the NSString truth rules, so " +0001" is true and "0" is false.
TEST_F(NSUserDefaultsTest, TypedReadings)
{
    auto defaults = context->userDefaults();
    defaults->setObject(json("YES"), "isLogin");
    defaults->setObject(json("0"), "keeppassword");
    defaults->setObject(json(" +0001"), "padded");
    defaults->setObject(json(12.5), "real");
    defaults->setObject(json(1436112000000LL), "millis");
    defaults->setObject(json("12abc"), "numericText");
    defaults->setObject(json::array({ 1 }), "list");
    defaults->setObject(json(false), "no");

    static const struct {
        const char* key;
        std::optional<std::string> text;
        bool truth;
        long integer;
    } cases[] = {
        { "isLogin", "YES", true, 0 },
        { "keeppassword", "0", false, 0 },
        { "padded", " +0001", true, 1 },
        { "real", "12.5", true, 12 },
        { "millis", "1436112000000", true, static_cast<std::int32_t>(1436112000000LL) },
        { "numericText", "12abc", true, 12 },
        { "list", std::nullopt, false, 0 },
        { "no", "0", false, 0 },
        { "missing", std::nullopt, false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(defaults->stringForKey(c.key), c.text);
        EXPECT_EQ(defaults->boolForKey(c.key), c.truth);
        EXPECT_EQ(defaults->integerForKey(c.key), c.integer);
    }
    EXPECT_EQ(defaults->doubleForKey("real"), 12.5);
    EXPECT_EQ(defaults->arrayForKey("list"), json::array({ 1 }));
    EXPECT_FALSE(defaults->dictionaryForKey("list"));
}

TEST_F(NSUserDefaultsTest, RegistrationDomainAnswersWhenTheApplicationHasNoValue)
{
    auto defaults = context->userDefaults();
    // Registered values answer only where the application has stored nothing for the key.
    defaults->registerDefaults({ { "keeppassword", "0" }, { "interval", 1800 } });
    EXPECT_EQ(defaults->stringForKey("keeppassword"), "0");
    EXPECT_EQ(defaults->integerForKey("interval"), 1800);

    defaults->setObject(json("1"), "keeppassword");
    EXPECT_EQ(defaults->stringForKey("keeppassword"), "1");
    defaults->removeObjectForKey("keeppassword");
    EXPECT_EQ(defaults->stringForKey("keeppassword"), "0") << "removal uncovers the registered value";
    // The full representation includes the registered values.
    EXPECT_EQ(defaults->dictionaryRepresentation(), (json { { "keeppassword", "0" }, { "interval", 1800 } }));

    ASSERT_TRUE(defaults->synchronize());
    EXPECT_FALSE(restarted()->objectForKey("interval")) << "registered values are never written";
}

// A null value, even one nested in a dictionary, is refused: one log line is written per refusal
// and the stored value is unchanged.
TEST_F(NSUserDefaultsTest, RefusedValuesLeaveTheStoredOneAlone)
{
    auto defaults = context->userDefaults();
    defaults->setObject(json("kept"), "key");
    NSLogCapture log;
    defaults->setObject(json(nullptr), "key");
    defaults->setObject(json { { "inner", nullptr } }, "key");
    EXPECT_EQ(defaults->stringForKey("key"), "kept");
    EXPECT_EQ(log.lines().size(), 2u);
    defaults->setObject(std::nullopt, "key");
    EXPECT_FALSE(defaults->objectForKey("key")) << "an absent value removes the key";
}

// A file that does not parse as a dictionary is logged and read as empty, but its bytes stay on
// disk until a later synchronize overwrites them.
TEST_F(NSUserDefaultsTest, ADamagedFileIsNotLostUntilTheNextWrite)
{
    const std::string damaged = "{\"pin\": \"abc\", trailing";
    ASSERT_TRUE(NSData::writeToFile(damaged, context->preferencesFile(), true));
    NSLogCapture log;
    auto defaults = restarted();
    EXPECT_FALSE(defaults->objectForKey("pin"));
    EXPECT_TRUE(log.contains("does not hold a dictionary"));
    EXPECT_EQ(NSData::dataWithContentsOfFile(context->preferencesFile()), damaged);
    defaults->setObject(json("new"), "pin");
    ASSERT_TRUE(defaults->synchronize());
    EXPECT_EQ(restarted()->stringForKey("pin"), "new");
}

// standardUserDefaults and mainBundle follow whichever ApplicationContext::Scope is in effect, and
// each scope ends at its closing brace. A value set through the standard defaults inside the first
// scope is afterwards found in that context's own defaults.
TEST_F(NSUserDefaultsTest, StandardDefaultsBelongToTheCurrentApplication)
{
    TemporaryDirectory otherSandbox;
    auto other
        = ApplicationContext::create(otherSandbox.path(), NSBundle::create({ { "CFBundleIdentifier", "com.other" } }))
              .value();
    {
        ApplicationContext::Scope scope(context);
        NSUserDefaults::standardUserDefaults()->setObject(json("mine"), "owner");
        EXPECT_EQ(NSBundle::mainBundle()->bundleIdentifier(), "com.test.fieldlarkmgr");
    }
    {
        ApplicationContext::Scope scope(other);
        EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey("owner"));
        EXPECT_EQ(NSBundle::mainBundle()->bundleIdentifier(), "com.other");
    }
    EXPECT_EQ(context->userDefaults()->stringForKey("owner"), "mine");
}

// Four threads each write their own key 200 times, read a neighbour's key and synchronize every
// fiftieth pass. After they are joined, each key must persist its last value, 199.
TEST_F(NSUserDefaultsTest, ConcurrentWritersAndReaders)
{
    auto defaults = context->userDefaults();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([defaults, t] {
            for (int i = 0; i < 200; ++i) {
                defaults->setInteger(i, "key" + std::to_string(t));
                (void)defaults->stringForKey("key" + std::to_string((t + 1) % 4));
                if (i % 50 == 0)
                    defaults->synchronize();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(defaults->synchronize());
    auto fresh = restarted();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(fresh->integerForKey("key" + std::to_string(t)), 199);
}

} // namespace
