// The three local tables' rows through LKDBHelper: every column comes back as it went in, one row
// per primary key, and the insert hooks of the classes that have them.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Common/models/DeliveryModel.h"
#include "Common/models/MsgModel.h"
#include "Common/models/PickupModel.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSLog.h"
#include "platform/libs/LKDBHelper.h"
#include "platform/libs/MTLJSONAdapter.h"
#include "tests/Common/ModelFields.h"
#include "tests/support/TemporaryDirectory.h"

namespace fieldlark::test {
namespace {

using nlohmann::json;
using platform::LKDBHelper;

// Each test gets a new database file in its own temporary directory, with all three tables created
// before the test body runs. The main run loop is reset before that file is opened.
class ModelRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RunLoop::main().resetForTesting();
        helper = LKDBHelper::createWithPath(directory.path() / "rows.db");
        ASSERT_TRUE(helper->createTable<DeliveryModel>());
        ASSERT_TRUE(helper->createTable<PickupModel>());
        ASSERT_TRUE(helper->createTable<MsgModel>());
    }

    // These overloads are picked by the typed test's row class. The delivery and pickup ones give
    // the row a waybill code, so no case leaves a text key absent; the message overload leaves the
    // row as filled.
    static void fillKey(DeliveryModel& row) { row.setWaybillCode("absent-texts"); }
    static void fillKey(PickupModel& row) { row.setWaybillCode("absent-texts"); }
    static void fillKey(MsgModel&) { }

    TemporaryDirectory directory;
    std::shared_ptr<LKDBHelper> helper;
};

// Stores one row per case, each with every property of a kind set to the case's value, and reads
// each back by its primary key.
template <class Row>
class ColumnRoundTripTest : public ModelRowsTest {
};

// Names each typed-test instance by its row class's table name instead of by its index, so a
// failure shows which table it came from.
struct RowClassNames {
    template <class Row>
    static std::string GetName(int)
    {
        return Row::getTableName();
    }
};

using RowClasses = ::testing::Types<DeliveryModel, PickupModel, MsgModel>;
TYPED_TEST_SUITE(ColumnRoundTripTest, RowClasses, RowClassNames);

TYPED_TEST(ColumnRoundTripTest, EveryColumnRoundTrips)
{
    // Each FieldValues lines up, by the limits used, as text, 32-bit integer, float, double, flag
    // and JSON. The quotes and the trailing "--" check how text is quoted. The lowest and highest
    // limits check that nothing narrows. The 0.1 values check that floats and doubles come back
    // exact, not rounded through text.
    const struct {
        const char* name;
        FieldValues values;
    } cases[] = {
        { "absent texts, zeros", { std::nullopt, 0, 0, 0, false, nullptr } },
        { "empty texts", { "", 1, 1, 1, true, json::array() } },
        { "Chinese and quotes", { "栖槐街 '单' \"双\" ''; --", 7, -2.5f, 1e300, true, json::array({ "二" }) } },
        { "lowest 32-bit",
            { "low", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<float>::lowest(),
                std::numeric_limits<double>::lowest(), false, nullptr } },
        { "highest 32-bit",
            { "high", std::numeric_limits<std::int32_t>::max(), std::numeric_limits<float>::max(),
                std::numeric_limits<double>::max(), true, nullptr } },
        { "tenths", { "0.1", 42, 0.1f, 0.1, false, nullptr } },
    };
    // The inserted objects are kept so that each one can be compared, field by field, with the row
    // read back after all six inserts.
    std::vector<std::shared_ptr<TypeParam>> stored;
    for (const auto& c : cases) {
        auto row = TypeParam::create();
        fillEveryProperty(*row, c.values);
        // The first case's absent text would leave a text key absent, which no table takes.
        if (!c.values.text)
            this->fillKey(*row);
        ASSERT_TRUE(this->helper->insertToDB(*row)) << c.name;
        stored.push_back(row);
    }
    // Six rows means no case replaced another's row. The text keys "absent-texts", "", the Chinese
    // text, "low", "high" and "0.1" are all distinct. So are the integers 0, 1, 7, min, max and
    // 42.
    ASSERT_EQ(this->helper->template rowCount<TypeParam>({}), static_cast<int>(stored.size()));
    for (std::size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const json fields = fieldsOf(*stored[i]);
        // The key is taken from the row's own fields. A text key is bound as a string; any other
        // key is bound as a 64-bit integer.
        const json& key = fields[TypeParam::getPrimaryKey()];
        const platform::LKDBValue keyValue
            = key.is_string() ? platform::LKDBValue(key.get<std::string>()) : platform::LKDBValue(key.get<long long>());
        const auto rows
            = this->helper->template search<TypeParam>({ TypeParam::getPrimaryKey() + " = ?", { keyValue } }, "", 0, 0);
        ASSERT_EQ(rows.size(), 1u);
        // Comparing the whole field object checks every column, not only the key.
        EXPECT_EQ(fieldsOf(*rows[0]), fields);
    }
}

// The adapter maps "id" to messageID, as the check below shows. Upserting id 7 twice keeps one
// row, holding the second title.
TEST_F(ModelRowsTest, ANoticeArrivingTwiceKeepsOneRow)
{
    for (const char* title : { "first", "second" }) {
        const auto notice = platform::MTLJSONAdapter::modelOfClass<MsgModel>({ { "id", 7 }, { "noticeTitle", title } });
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->messageID(), 7);
        ASSERT_TRUE(helper->upsertToDB(*notice));
    }
    const auto rows = helper->search<MsgModel>({ "messageID = ?", { 7LL } }, "", 0, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->noticeTitle(), "second");
    EXPECT_EQ(helper->rowCount<MsgModel>({}), 1);
}

TEST_F(ModelRowsTest, DeliveryAndPickupRowsLogTheirInserts)
{
    // The capture lives only for one insert, so each case sees only the lines logged by its own
    // insert hooks. A braced list is evaluated in order, so the inserts run delivery, then pickup,
    // then message.
    const auto insertAndLog = [&](auto row) {
        platform::NSLogCapture log;
        EXPECT_TRUE(helper->insertToDB(*row));
        return log.lines();
    };
    auto delivery = DeliveryModel::create();
    delivery->setWaybillCode("WB1");
    auto pickup = PickupModel::create();
    pickup->setWaybillCode("P1");
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> expected;
    } cases[] = {
        { "delivery", insertAndLog(delivery), { "will insert : DeliveryModel", "did insert : DeliveryModel" } },
        { "pickup", insertAndLog(pickup), { "will insert : PickupModel", "did insert : PickupModel" } },
        { "message", insertAndLog(MsgModel::create()), {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.lines, c.expected);
    }
}

} // namespace
} // namespace fieldlark::test
