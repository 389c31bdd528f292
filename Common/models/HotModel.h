#pragma once

// One hot product of the home page, from the `rexiao` and `cunmin` lists of the hot-goods reply.
// The home page fills it field by field; the key map serves a build through the adapter.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/libs/MTLModel.h"

class HotModel : public platform::MTLModel {
public:
    static std::shared_ptr<HotModel> create();

    // MTLJSONSerializing: the properties in declared order and the reply key of each mapped one.
    static const std::vector<platform::MTLProperty<HotModel>>& properties();
    static const std::map<std::string, std::string>& JSONKeyPathsByPropertyKey();

    const std::optional<std::string>& wareId() const { return wareId_; }
    void setWareId(std::optional<std::string> wareId) { wareId_ = std::move(wareId); }
    const std::optional<std::string>& wareName() const { return wareName_; }
    void setWareName(std::optional<std::string> wareName) { wareName_ = std::move(wareName); }
    // Address of the picture.
    const std::optional<std::string>& imageUrl() const { return imageUrl_; }
    void setImageUrl(std::optional<std::string> imageUrl) { imageUrl_ = std::move(imageUrl); }
    // The retailer's price.
    float qhPrice() const { return qhPrice_; }
    void setQhPrice(float qhPrice) { qhPrice_ = qhPrice; }
    // Market price.
    float mPrice() const { return mPrice_; }
    void setMPrice(float mPrice) { mPrice_ = mPrice; }
    // Address of the product page.
    const std::optional<std::string>& linkUrl() const { return linkUrl_; }
    void setLinkUrl(std::optional<std::string> linkUrl) { linkUrl_ = std::move(linkUrl); }
    // 1 for best sellers (`rexiao`), 2 for rural residents' favourites (`cunmin`).
    std::int32_t hotType() const { return hotType_; }
    void setHotType(std::int32_t hotType) { hotType_ = hotType; }

private:
    HotModel() = default;

    std::optional<std::string> wareId_;
    std::optional<std::string> wareName_;
    std::optional<std::string> imageUrl_;
    float qhPrice_ = 0;
    float mPrice_ = 0;
    std::optional<std::string> linkUrl_;
    std::int32_t hotType_ = 0;
};
