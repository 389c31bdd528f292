#pragma once

// One promotion material of an activity slot: the home page's banners and the activity lists.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/libs/MTLModel.h"

class PromotionModel : public platform::MTLModel {
public:
    static std::shared_ptr<PromotionModel> create();

    // MTLJSONSerializing: the properties in declared order and the reply key of each mapped one.
    static const std::vector<platform::MTLProperty<PromotionModel>>& properties();
    static const std::map<std::string, std::string>& JSONKeyPathsByPropertyKey();

    const std::optional<std::string>& promotionId() const { return promotionId_; }
    void setPromotionId(std::optional<std::string> promotionId) { promotionId_ = std::move(promotionId); }
    // Title shown in the activity lists.
    const std::optional<std::string>& promotionName() const { return promotionName_; }
    void setPromotionName(std::optional<std::string> promotionName) { promotionName_ = std::move(promotionName); }
    // Address of the picture.
    const std::optional<std::string>& imageUrl() const { return imageUrl_; }
    void setImageUrl(std::optional<std::string> imageUrl) { imageUrl_ = std::move(imageUrl); }
    // Affiliate link of the material.
    const std::optional<std::string>& unionUrl() const { return unionUrl_; }
    void setUnionUrl(std::optional<std::string> unionUrl) { unionUrl_ = std::move(unionUrl); }
    // Opened when the material is tapped; an empty one answers "敬请期待".
    const std::optional<std::string>& clickUrl() const { return clickUrl_; }
    void setClickUrl(std::optional<std::string> clickUrl) { clickUrl_ = std::move(clickUrl); }

private:
    PromotionModel() = default;

    std::optional<std::string> promotionId_;
    std::optional<std::string> promotionName_;
    std::optional<std::string> imageUrl_;
    std::optional<std::string> unionUrl_;
    std::optional<std::string> clickUrl_;
};
