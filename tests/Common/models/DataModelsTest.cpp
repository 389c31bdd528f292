// The service's models as the adapter builds them from replies: each reads its own reply keys (and
// not a same-named decoy), the nested lists are made of models, and the screens' code texts.

#include <gtest/gtest.h>

#include "Common/models/BusinessTypeName.h"
#include "Common/models/ClientDetailModel.h"
#include "Common/models/CommissionHistoryModel.h"
#include "Common/models/CommissionMonthDetailModel.h"
#include "Common/models/CommissionMonthModel.h"
#include "Common/models/ContractModel.h"
#include "Common/models/DeliveryModel.h"
#include "Common/models/FeeVosModel.h"
#include "Common/models/HotModel.h"
#include "Common/models/MsgModel.h"
#include "Common/models/OrderDetailModel.h"
#include "Common/models/PickupModel.h"
#include "Common/models/PromotionModel.h"
#include "Common/models/StreetItem.h"
#include "Common/models/StreetKindModel.h"
#include "Common/models/StreetModel.h"
#include "platform/libs/MTLJSONAdapter.h"
#include "tests/Common/ModelFields.h"

namespace fieldlark::test {
namespace {

using nlohmann::json;
using platform::MTLJSONAdapter;

// Builds a Model from a reply through the adapter and flattens it with fieldsOf, so that cases for
// different model types fit in one table of json values. If the adapter refuses the reply, the
// result is a null json, which cannot equal any expected object, so a refusal fails the case
// instead of dereferencing null.
template <class Model>
json built(const json& reply)
{
    const auto model = MTLJSONAdapter::modelOfClass<Model>(reply);
    return model ? fieldsOf(*model) : json();
}

// Each case checks that the adapter reads a property from its reply key, not from a key that has
// the property's own name. For example, ContractModel must take contractNum "N9" from "contractNo"
// and ignore the decoy "contractNum". The cases also show conversions. The string "2" becomes the
// number 2. The number 13800000000 becomes the text "13800000000". The string "12.5" becomes
// 12.5f. The boolean true becomes 1.
TEST(DataModelsTest, EachModelReadsItsReplyKeys)
{
    // All models are built while the table is initialised, before the loop runs; a failed build
    // shows up only as a mismatch under its case name.
    const struct {
        const char* name;
        // The adapter's result, flattened by built.
        json fields;
        // The comparison is whole-object equality, so this must list every field fieldsOf reports,
        // including fields the reply never sets, which keep their initial value, such as
        // callPhoneNum 0 or appertainUser null.
        json expected;
    } cases[] = {
        { "ContractModel",
            built<ContractModel>(
                { { "cooperationCode", "C1" }, { "contractSubjectName", "合作协议" }, { "applyDateStr", "2024-01-02" },
                    { "effectiveDateStr", "e" }, { "expirationDateStr", "x" }, { "auditStatus", "2" },
                    { "contractNo", "N9" }, { "contractNum", "decoy" }, { "cooperationNum", "decoy" } }),
            { { "cooperationNum", "C1" }, { "contractContent", "合作协议" }, { "applyDate", "2024-01-02" },
                { "effectiveDate", "e" }, { "expirationDate", "x" }, { "auditStatus", 2 }, { "contractNum", "N9" } } },
        { "ClientDetailModel",
            built<ClientDetailModel>({ { "qhAccount", 13800000000LL }, { "createTime", "2024-01-02 03:04:05" } }),
            { { "qhAccount", "13800000000" }, { "createTime", "2024-01-02 03:04:05" } } },
        { "PromotionModel",
            built<PromotionModel>({ { "id", 12 }, { "name", "春季" }, { "url", "http://img" }, { "unionUrl", "u" },
                { "clickUrl", "" }, { "imageUrl", "decoy" }, { "promotionName", "decoy" } }),
            { { "promotionId", "12" }, { "promotionName", "春季" }, { "imageUrl", "http://img" }, { "unionUrl", "u" },
                { "clickUrl", "" } } },
        { "StreetItem",
            built<StreetItem>({ { "wareId", "W1" }, { "wareName", "米" }, { "image", "i" }, { "url", "p" },
                { "qhPrice", "9.9" }, { "mPrice", 12 } }),
            { { "wareId", "W1" }, { "wareName", "米" }, { "image", "i" }, { "url", "p" }, { "qhPrice", 9.9f },
                { "mPrice", 12.0f } } },
        { "DeliveryModel without the store's keys",
            built<DeliveryModel>({ { "receiver", "张三" }, { "receiverTel", "138" }, { "recevierAddress", "村口" },
                { "waybillCode", "WB1" }, { "handoverTimeStr", "2024-01-02 03:04" }, { "receiveMoney", "12.5" },
                { "queryTime", 1700000000000LL } }),
            { { "receiver", "张三" }, { "receiverTel", "138" }, { "recevierAddress", "村口" }, { "waybillCode", "WB1" },
                { "handoverTimeStr", "2024-01-02 03:04" }, { "receiveMoney", 12.5f }, { "callPhoneNum", 0 },
                { "haveRefuse", 0 }, { "queryTime", "1700000000000" }, { "recordTime", 0.0 }, { "deliveryType", 0 },
                { "appertainUser", nullptr } } },
        { "PickupModel, status by its own name",
            built<PickupModel>({ { "orderId", "O1" }, { "waybillCode", "P1" }, { "customName", "李" },
                { "customTel", "139" }, { "customAddress", "a" }, { "remark", "r" }, { "attachDetail", "d" },
                { "goodsDetailList", "g" }, { "supportType", 20 }, { "haveReceipt", 1 }, { "haveReceiptCopy", "1" },
                { "isUnpack", true }, { "havenExaminingReport", 1 }, { "goodsAmount", 3 }, { "haveFetchBill", 1 },
                { "isNewBill", 1 }, { "havePack", 1 }, { "status", 2 }, { "estimateFetchTime", 1700000000000.0 } }),
            { { "orderId", "O1" }, { "waybillCode", "P1" }, { "customName", "李" }, { "customTel", "139" },
                { "customAddress", "a" }, { "remark", "r" }, { "attachDetail", "d" }, { "goodsDetailList", "g" },
                { "appertainUser", nullptr }, { "supportType", 20 }, { "haveReceipt", 1 }, { "haveReceiptCopy", 1 },
                { "isUnpack", 1 }, { "havenExaminingReport", 1 }, { "goodsAmount", 3 }, { "haveFetchBill", 1 },
                { "isNewBill", 1 }, { "havePack", 1 }, { "status", 2 }, { "callPhoneNum", 0 },
                { "estimateFetchTime", 1700000000000.0 }, { "recordTime", 0.0 }, { "unreadPickup", false } } },
        { "MsgModel, id and noticeContent",
            built<MsgModel>({ { "noticeTitle", "t" }, { "txtContent", "c" }, { "noticeContent", "nc" },
                { "imageUrl", "i" }, { "publishTime", "2024-01-02 03:04" }, { "isTop", 1 }, { "noticeType", "3" },
                { "id", 7 }, { "messageID", 99 } }),
            { { "noticeTitle", "t" }, { "txtContent", "c" }, { "noticeContent", "nc" }, { "imageUrl", "i" },
                { "publishTime", "2024-01-02 03:04" }, { "isTop", 1 }, { "noticeType", 3 }, { "messageID", 7 },
                { "recordTime", 0.0 }, { "messageType", 0 }, { "unreadMessage", false },
                { "appertainUser", nullptr } } },
        { "StreetModel",
            built<StreetModel>({ { "name", "粮油" }, { "iconUrl", "i" }, { "remark", "r" }, { "cid1s", "1" },
                { "cid2s", "2" }, { "cid3s", "3" } }),
            { { "name", "粮油" }, { "iconUrl", "i" }, { "remark", "r" }, { "cid1s", "1" }, { "cid2s", "2" },
                { "cid3s", "3" }, { "placeholderImageName", nullptr } } },
        { "StreetKindModel keeps its children as received",
            built<StreetKindModel>({ { "name", "米" }, { "children", json::array({ { { "x", 1 } }, 2 }) } }),
            { { "name", "米" }, { "iconUrl", nullptr }, { "remark", nullptr }, { "cid1s", nullptr },
                { "cid2s", nullptr }, { "cid3s", nullptr }, { "kindArray", json::array({ { { "x", 1 } }, 2 }) } } },
        { "HotModel through the adapter",
            built<HotModel>({ { "wareId", "w" }, { "wareName", "n" }, { "image", "i" }, { "qhPrice", 1.5 },
                { "mPrice", 2 }, { "url", "u" }, { "imageUrl", "decoy" }, { "linkUrl", "decoy" } }),
            { { "wareId", "w" }, { "wareName", "n" }, { "imageUrl", "i" }, { "qhPrice", 1.5f }, { "mPrice", 2.0f },
                { "linkUrl", "u" }, { "hotType", 0 } } },
        { "CommissionHistoryModel",
            built<CommissionHistoryModel>(
                { { "id", "31" }, { "apMoney", 10.5 }, { "arMoney", "0.5" }, { "settlementOrgname", "站" },
                    { "applyTime", "a" }, { "createTime", "c" }, { "status", 31 }, { "state", 5 } }),
            { { "orderID", 31 }, { "apMoney", 10.5f }, { "arMoney", 0.5f }, { "orgName", "站" }, { "applyTime", "a" },
                { "createTime", "c" }, { "state", 31 } } },
        { "FeeVosModel",
            built<FeeVosModel>({ { "arapType", 1 }, { "billCount", "3" }, { "businessType", 11 }, { "feeType", 2 },
                { "money", "1.25" }, { "settlementId", 31 } }),
            { { "arapType", 1 }, { "billCount", 3 }, { "businessType", 11 }, { "feeType", 2 }, { "money", 1.25f },
                { "settlementId", 31 } } },
        { "OrderDetailModel",
            built<OrderDetailModel>({ { "billCode", "B1" }, { "businessType", 2 }, { "money", 1.5 },
                { "orderAmount", "100" }, { "orderID", "decoy" } }),
            { { "orderID", "B1" }, { "businessType", 2 }, { "money", 1.5f }, { "orderAmount", 100.0f } } },
        { "CommissionMonthModel",
            built<CommissionMonthModel>({ { "businessObject", "o" }, { "businessType", 6 }, { "sumMoney", "8.5" },
                { "bussineObject", "decoy" } }),
            { { "bussineObject", "o" }, { "businessType", 6 }, { "sumMoney", 8.5f } } },
        { "CommissionMonthDetailModel",
            built<CommissionMonthDetailModel>({ { "billCode", "B" }, { "money", 1 }, { "orderAmount", 2 },
                { "settlementOrgname", "s" }, { "id", "5" }, { "orderNO", "decoy" }, { "detailId", 9 } }),
            { { "orderNO", "B" }, { "money", 1.0f }, { "orderAmount", 2.0f }, { "comName", "s" }, { "detailId", 5 } } },
    };
    for (const auto& c : cases) {
        // Tags any failure with the case name, since the cases share one test.
        SCOPED_TRACE(c.name);
        // In MsgModel the reply key "id" gives messageID 7 and the reply's own "messageID" 99 is
        // ignored. In CommissionHistoryModel, "status" 31 gives state and "state" 5 is ignored.
        EXPECT_EQ(c.fields, c.expected);
    }
}

// Reply values that cannot convert to the field's type are skipped one by one, and the adapter
// still returns a model. Examples are "abc" for an integer, null, an object where a text is
// expected, and "3x", which is not a whole number. A top-level array instead of a dictionary gives
// no model at all.
TEST(DataModelsTest, ValuesOfTheWrongKindLeaveTheInitialValue)
{
    const auto notice = MTLJSONAdapter::modelOfClass<MsgModel>(
        { { "id", "abc" }, { "isTop", nullptr }, { "noticeTitle", json::object() }, { "noticeType", "3x" } });
    ASSERT_TRUE(notice);
    // The comparison is with a fresh MsgModel::create(), not with listed values, so the test keeps
    // holding if the initial values change.
    EXPECT_EQ(fieldsOf(*notice), fieldsOf(*MsgModel::create()));
    EXPECT_EQ(MTLJSONAdapter::modelOfClass<MsgModel>(json::array({ { { "id", 7 } } })), nullptr);
}

// StreetModel makes one StreetKindModel per dictionary in "children" and skips elements of any
// other kind. Null, missing or non-array children give an empty list. The static
// streetKindArrayWithChildren must give the same count for the same children.
TEST(DataModelsTest, CategoriesMakeOneSubCategoryPerChildDictionary)
{
    const struct {
        const char* name;
        json category;
        std::vector<std::string> kinds;
    } cases[] = {
        { "null children", { { "name", "a" }, { "children", nullptr } }, {} },
        { "no children", { { "name", "a" } }, {} },
        { "children of another kind", { { "name", "a" }, { "children", "x" } }, {} },
        { "dictionaries, others skipped",
            { { "name", "a" }, { "children", json::array({ { { "name", "米" } }, 4, { { "name", "面" } } }) } },
            { "米", "面" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto street = MTLJSONAdapter::modelOfClass<StreetModel>(c.category);
        ASSERT_TRUE(street);
        std::vector<std::string> kinds;
        for (const auto& kind : street->streetKindArray())
            kinds.push_back(kind->name().value_or("(absent)"));
        EXPECT_EQ(kinds, c.kinds);
        // The presence check is needed because the category is const, and nlohmann's const
        // operator[] on a missing key is undefined; the "no children" case passes a null json
        // instead.
        EXPECT_EQ(StreetModel::streetKindArrayWithChildren(
                      c.category.contains("children") ? c.category["children"] : json())
                      .size(),
            c.kinds.size());
    }
}

// modelWithSettlement reads orderID from "id", which is 1 in every case. It makes one fee line per
// dictionary in "feeVos": "x" is skipped, and null, missing or single-object fee lines give none.
// A value that is not a dictionary gives no sheet at all.
TEST(DataModelsTest, SettlementSheetsMakeTheirFeeLines)
{
    const struct {
        const char* name;
        json element;
        std::vector<std::int32_t> settlementIds; // of the fee lines made
    } cases[] = {
        { "dictionaries, others skipped",
            { { "id", 1 }, { "feeVos", json::array({ { { "settlementId", 1 } }, "x", { { "settlementId", 2 } } }) } },
            { 1, 2 } },
        { "null fee lines", { { "id", 1 }, { "feeVos", nullptr } }, {} },
        { "no fee lines", { { "id", 1 } }, {} },
        { "fee lines of another kind", { { "id", 1 }, { "feeVos", json { { "settlementId", 1 } } } }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sheet = CommissionHistoryModel::modelWithSettlement(c.element);
        ASSERT_TRUE(sheet);
        // The sheet's own fields are checked in every case, so a bad fee list must not stop the
        // sheet from being built.
        EXPECT_EQ(sheet->orderID(), 1);
        std::vector<std::int32_t> ids;
        for (const auto& fee : sheet->feeVosArr())
            ids.push_back(fee->settlementId());
        EXPECT_EQ(ids, c.settlementIds);
    }
    EXPECT_EQ(CommissionHistoryModel::modelWithSettlement("not a sheet"), nullptr);
}

// The three checks pin each key map to the model's properties less the listed unmapped ones,
// provided the listed names are properties. Some properties left out of the map are still filled
// from replies in the first test, such as PickupModel's status and MsgModel's noticeContent, so
// those are read outside the key map.
TEST(DataModelsTest, KeyMapsLeaveOutTheUnmappedProperties)
{
    // Generic over whatever properties() returns; it reads only each entry's name.
    const auto propertyNames = [](const auto& properties) {
        std::vector<std::string> names;
        for (const auto& property : properties)
            names.emplace_back(property.name);
        return names;
    };
    const struct {
        const char* name;
        std::map<std::string, std::string> keys;
        std::vector<std::string> properties;
        std::vector<std::string> unmapped;
    } cases[] = {
        { "DeliveryModel", DeliveryModel::JSONKeyPathsByPropertyKey(), propertyNames(DeliveryModel::properties()),
            { "callPhoneNum", "haveRefuse", "recordTime", "deliveryType", "appertainUser" } },
        { "PickupModel", PickupModel::JSONKeyPathsByPropertyKey(), propertyNames(PickupModel::properties()),
            { "appertainUser", "status", "callPhoneNum", "recordTime", "unreadPickup" } },
        { "MsgModel", MsgModel::JSONKeyPathsByPropertyKey(), propertyNames(MsgModel::properties()),
            { "noticeContent", "recordTime", "messageType", "unreadMessage", "appertainUser" } },
        { "StreetModel", StreetModel::JSONKeyPathsByPropertyKey(), propertyNames(StreetModel::properties()),
            { "placeholderImageName" } },
        { "HotModel", HotModel::JSONKeyPathsByPropertyKey(), propertyNames(HotModel::properties()), { "hotType" } },
        { "CommissionHistoryModel", CommissionHistoryModel::JSONKeyPathsByPropertyKey(),
            propertyNames(CommissionHistoryModel::properties()), { "feeVosArr" } },
        { "FeeVosModel", FeeVosModel::JSONKeyPathsByPropertyKey(), propertyNames(FeeVosModel::properties()),
            propertyNames(FeeVosModel::properties()) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Worked case: if HotModel has the seven fields seen in the first test and only hotType is
        // unmapped, its key map must hold exactly six entries.
        EXPECT_EQ(c.keys.size() + c.unmapped.size(), c.properties.size());
        for (const auto& name : c.unmapped)
            EXPECT_FALSE(c.keys.contains(name)) << name;
        // Only the property side of each entry is checked; the reply key it maps to is not
        // examined here.
        for (const auto& [property, key] : c.keys)
            EXPECT_NE(std::ranges::find(c.properties, property), c.properties.end()) << property;
    }
}

// Unknown codes are handled differently by each lookup. auditStatusName gives an empty text for 5
// and -1. supportTypeName gives a fallback text for 0. stateName counts only 31 as paid out, with
// 30 and -5 both unpaid. noticeIconName and businessTypeName give no value at all.
TEST(DataModelsTest, CodeTexts)
{
    const struct {
        const char* name;
        // Held as an optional so that an engaged empty text, as auditStatusName returns, is told
        // apart from nullopt.
        std::optional<std::string> text;
        std::optional<std::string> expected;
    } cases[] = {
        { "review submitted", ContractModel::auditStatusName(1), "提交待审核" },
        { "review expired", ContractModel::auditStatusName(4), "已过期" },
        { "review unknown", ContractModel::auditStatusName(5), "" },
        { "review negative", ContractModel::auditStatusName(-1), "" },
        { "after-sales retailer", PickupModel::supportTypeName(10), "栖槐售后" },
        { "after-sales supplier", PickupModel::supportTypeName(30), "供应商售后" },
        { "after-sales unknown", PickupModel::supportTypeName(0), "未知" },
        { "paid out at 31", CommissionHistoryModel::stateName(31), "已发放" },
        { "not paid at 30", CommissionHistoryModel::stateName(30), "未发放" },
        { "not paid below", CommissionHistoryModel::stateName(-5), "未发放" },
        { "notice icon", MsgModel::noticeIconName(1), "notice_icon" },
        { "broadcast icon", MsgModel::noticeIconName(2), "broadcastmessage_icon" },
        { "dynamic icon", MsgModel::noticeIconName(4), "dynamic_icon" },
        { "no icon", MsgModel::noticeIconName(11), std::nullopt },
        { "fee type 5", businessTypeName(5), "税金" },
        { "fee type 14", businessTypeName(14), "送件单退货代扣" },
        { "fee type 7", businessTypeName(7), std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, c.expected);
    }
    // Compared as a vector, so the order 1, 2, 11, 12, 6 matters, not just the set of codes.
    EXPECT_EQ(CommissionMonthModel::shownBusinessTypes(), (std::vector<std::int32_t> { 1, 2, 11, 12, 6 }));
}

} // namespace
} // namespace fieldlark::test
