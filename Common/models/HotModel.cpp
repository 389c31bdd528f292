/*
 * Builds hot products and maps their properties to the keys of the hot-goods reply.
 */
#include "Common/models/HotModel.h"

std::shared_ptr<HotModel> HotModel::create() { return std::shared_ptr<HotModel>(new HotModel()); }

const std::vector<platform::MTLProperty<HotModel>>& HotModel::properties()
{
    // The table lists seven properties, one more than the key map.
    static const std::vector<platform::MTLProperty<HotModel>> table {
        { "wareId", &HotModel::wareId_ },
        { "wareName", &HotModel::wareName_ },
        { "imageUrl", &HotModel::imageUrl_ },
        { "qhPrice", &HotModel::qhPrice_ },
        { "mPrice", &HotModel::mPrice_ },
        { "linkUrl", &HotModel::linkUrl_ },
        { "hotType", &HotModel::hotType_ },
    };
    return table;
}

const std::map<std::string, std::string>& HotModel::JSONKeyPathsByPropertyKey()
{
    // imageUrl reads image and linkUrl reads url; hotType has no key here, so it stays as set by
    // whoever fills the model.
    static const std::map<std::string, std::string> keys {
        { "wareId", "wareId" },
        { "wareName", "wareName" },
        { "imageUrl", "image" },
        { "qhPrice", "qhPrice" },
        { "mPrice", "mPrice" },
        { "linkUrl", "url" },
    };
    return keys;
}
