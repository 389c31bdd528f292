// The upload dispatcher against fieldlark-backend's collector: where the body switches to gzip,
// the report address, what is too long to send alone, and a text that cannot be written.

#include "tests/natter/stat/STANTOTestSupport.h"

#include "natter/stat/STANTOConfig.h"
#include "natter/stat/STANTOEvent.h"

#include <atomic>

namespace {

// Fixture for dispatcher tests; each test uses the collector provided by STANTOBackendTest and
// gets a new STANTOProcess.
class STANTODispatcherTest : public STANTOBackendTest {
protected:
    void SetUp() override
    {
        STANTOBackendTest::SetUp();
        // If the base setup failed fatally, gtest skips the test body, so no process is created
        // either.
        if (HasFatalFailure())
            return;
        process = std::make_unique<STANTOProcess>();
    }

    // Returns the collector's list of uploads it has received. Each entry carries at least an
    // encoding and an event count, and the list grows across calls within one test.
    nlohmann::json uploads() { return control("GET", "/control/natter/stats/uploads")["uploads"]; }

    // Sends the texts and answers what the completion said.
    static std::optional<bool> send(std::vector<std::string> texts)
    {
        // The answer is kept behind a shared pointer so the completion writes to storage that is
        // still alive whenever it runs. It stays nullopt if the completion never ran before settle
        // returned.
        auto answer = std::make_shared<std::optional<bool>>();
        STANTODispatcher::getInstance()->send(std::move(texts), [answer](bool accepted) { *answer = accepted; });
        // Runs pending work so the upload and its completion can finish before the answer is read.
        STANTOProcess::settle();
        return *answer;
    }
};

} // namespace

TEST_F(STANTODispatcherTest, TheBodyIsCompressedFrom256Bytes)
{
    const struct {
        const char* name;
        size_t arrayBytes;
        const char* encoding;
    } cases[] = {
        { "255 bytes", 255, "rc4" },
        { "256 bytes", 256, "rc4,gzip" },
    };
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // {"p":"…"} inside [ ]: 10 bytes besides the padding.
        const std::string text = "{\"p\":\"" + std::string(c.arrayBytes - 10, 'x') + "\"}";
        ASSERT_EQ(send({ text }), true);
        const auto list = uploads();
        // The collector is not cleared between cases, so the second case expects a list of two and
        // checks its last entry.
        ASSERT_EQ(list.size(), ++seen);
        EXPECT_EQ(list.back()["encoding"], c.encoding);
        EXPECT_EQ(list.back()["count"], 1);
    }
    // An empty batch uploads nothing and its completion is never called, so the answer stays
    // nullopt.
    EXPECT_EQ(send({}), std::nullopt) << "an empty batch is ignored";
}

TEST_F(STANTODispatcherTest, TheConfiguredAddressIsHonoured)
{
    // Points the report URL at the local collector's stats port, so the upload reaches it without
    // the default host.
    STANTOConfig::getInstance()->setStatReportURL(
        "http://127.0.0.1:" + std::to_string(ports_.natterStats) + "/mstat/report");
    // With the default host unmapped, a success here can only come through the configured address.
    platform::NetworkHostMap::shared().unmapHost(NTEndpoints::statReportHost, 80);
    EXPECT_EQ(send({ "{}" }), true);
    EXPECT_EQ(uploads().size(), 1u);
    // Clearing the setting falls back to the default host, which is now unmapped, so the send must
    // fail.
    STANTOConfig::getInstance()->setStatReportURL(std::nullopt);
    EXPECT_EQ(send({ "{}" }), false) << "the default host is not mapped now";
}

TEST_F(STANTODispatcherTest, TooLongOrUnwritableEventsAreNotSentButCountAsSent)
{
    // Length of a custom event's JSON with an empty id. Padding the id by the target minus this
    // gives an exact total length: if it measured 80, 4,016 x's would make 4,096.
    const auto measured = [] {
        STANTOCustomEvent event;
        event.eventID = "";
        return event.toJsonString(false).size();
    }();
    const struct {
        const char* name;
        std::shared_ptr<STANTOEvent> event;
        size_t uploads;
    } cases[] = {
        { "4,096 characters",
            [&] {
                auto event = std::make_shared<STANTOCustomEvent>();
                event->eventID = std::string(4096 - measured, 'x');
                return event;
            }(),
            1 },
        { "4,097 characters",
            [&] {
                auto event = std::make_shared<STANTOCustomEvent>();
                event->eventID = std::string(4097 - measured, 'x');
                return event;
            }(),
            1 },
        { "an error of 4,097",
            [] {
                auto event = std::make_shared<STANTOErrorEvent>();
                event->error = std::string(4200, 'e');
                return event;
            }(),
            2 },
        { "an id of invalid UTF-8",
            [] {
                auto event = std::make_shared<STANTOCustomEvent>();
                event->eventID = "\xff\xfe";
                return event;
            }(),
            2 },
    };
    // Uploads accumulate across cases. The first case sends (1), the 4,097-character event does
    // not (still 1), the long error does (2), and invalid UTF-8 does not (still 2).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<bool> answer;
        STANTODispatcher::getInstance()->sendEvent(c.event, [&answer](bool sent) { answer = sent; });
        STANTOProcess::settle();
        // The completion reports true even for events that were never uploaded, so callers treat
        // them as done and do not retry.
        EXPECT_EQ(answer, true);
        EXPECT_EQ(uploads().size(), c.uploads);
    }
}

TEST_F(STANTODispatcherTest, AnEventThatCannotBeWrittenIsNotStoredWhileItsNeighboursAre)
{
    // The middle id is not valid UTF-8, so only its neighbours can be written.
    for (const char* id : { "good", "\xff\xfe", "also good" }) {
        auto event = std::make_shared<STANTOCustomEvent>();
        event->eventID = id;
        STANTOStore::getInstance()->storeEvent(event, {});
    }
    STANTOProcess::settle();
    // Only the two writable events become rows; the middle one is dropped when it is stored.
    EXPECT_EQ(STANTOStore::getInstance()->getStoredEventsNum(), 2u);
    // A limit of -1 sends every waiting row.
    STANTOStore::getInstance()->sendCachedEvents(-1);
    STANTOProcess::settle();
    // A second settle runs work that the first one queued.
    STANTOProcess::settle();
    const auto list = uploads();
    ASSERT_EQ(list.size(), 1u);
    // Both stored events go up together in a single upload.
    EXPECT_EQ(list[0]["count"], 2);
}
