/*
 * Builds settlement sheets from reply elements through the JSON adapter. The key map renames id,
 * settlementOrgname and status into the model's fields; modelWithSettlement then replaces the fee
 * lines with FeeVosModel models made from the element's feeVos list, and stateName labels the
 * state code by a single threshold.
 */
#include "Common/models/CommissionHistoryModel.h"

#include "Common/models/FeeVosModel.h"
#include "platform/libs/MTLJSONAdapter.h"

std::shared_ptr<CommissionHistoryModel> CommissionHistoryModel::create()
{
    return std::shared_ptr<CommissionHistoryModel>(new CommissionHistoryModel());
}

const std::vector<platform::MTLProperty<CommissionHistoryModel>>& CommissionHistoryModel::properties()
{
    static const std::vector<platform::MTLProperty<CommissionHistoryModel>> table {
        { "orderID", &CommissionHistoryModel::orderID_ },
        { "apMoney", &CommissionHistoryModel::apMoney_ },
        { "arMoney", &CommissionHistoryModel::arMoney_ },
        { "orgName", &CommissionHistoryModel::orgName_ },
        { "applyTime", &CommissionHistoryModel::applyTime_ },
        { "createTime", &CommissionHistoryModel::createTime_ },
        { "state", &CommissionHistoryModel::state_ },
        { "feeVosArr",
            platform::MTLModelList<CommissionHistoryModel> {
                [](CommissionHistoryModel& model, const nlohmann::json& feeVos) {
                    // Uses the same conversion as modelWithSettlement, so either route yields the
                    // same fee lines.
                    model.feeVosArr_ = feeVosArrWithFeeVos(feeVos);
                } } },
    };
    return table;
}

const std::map<std::string, std::string>& CommissionHistoryModel::JSONKeyPathsByPropertyKey()
{
    static const std::map<std::string, std::string> keys {
        { "orderID", "id" },
        { "apMoney", "apMoney" },
        { "arMoney", "arMoney" },
        { "orgName", "settlementOrgname" },
        { "applyTime", "applyTime" },
        { "createTime", "createTime" },
        { "state", "status" },
    };
    return keys;
}

std::shared_ptr<CommissionHistoryModel> CommissionHistoryModel::modelWithSettlement(const nlohmann::json& element)
{
    auto model = platform::MTLJSONAdapter::modelOfClass<CommissionHistoryModel>(element);
    if (model) {
        const auto feeVos = element.find("feeVos");
        // The model exists only for an object, so find is valid here; a missing feeVos passes
        // null, which sets an empty list.
        model->setFeeVosArr(feeVosArrWithFeeVos(feeVos != element.end() ? *feeVos : nlohmann::json()));
    }
    return model;
}

std::vector<std::shared_ptr<FeeVosModel>> CommissionHistoryModel::feeVosArrWithFeeVos(const nlohmann::json& feeVos)
{
    return platform::MTLJSONAdapter::modelsOfClass<FeeVosModel>(feeVos);
}

// A state of 0 or below also takes the first label, and 31 is the first value to take the second.
std::string CommissionHistoryModel::stateName(std::int32_t state) { return state <= 30 ? "未发放" : "已发放"; }
