#pragma once

// One product of a product-street category, from an element of the goods-list reply's `data`.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/libs/MTLModel.h"

class StreetItem : public platform::MTLModel {
public:
    static std::shared_ptr<StreetItem> create();

    // MTLJSONSerializing: the properties in declared order and the reply key of each mapped one.
    static const std::vector<platform::MTLProperty<StreetItem>>& properties();
    static const std::map<std::string, std::string>& JSONKeyPathsByPropertyKey();

    const std::optional<std::string>& wareId() const { return wareId_; }
    void setWareId(std::optional<std::string> wareId) { wareId_ = std::move(wareId); }
    const std::optional<std::string>& wareName() const { return wareName_; }
    void setWareName(std::optional<std::string> wareName) { wareName_ = std::move(wareName); }
    // Address of the product picture.
    const std::optional<std::string>& image() const { return image_; }
    void setImage(std::optional<std::string> image) { image_ = std::move(image); }
    // Address of the product page.
    const std::optional<std::string>& url() const { return url_; }
    void setUrl(std::optional<std::string> url) { url_ = std::move(url); }
    // The retailer's price.
    float qhPrice() const { return qhPrice_; }
    void setQhPrice(float qhPrice) { qhPrice_ = qhPrice; }
    // Market price.
    float mPrice() const { return mPrice_; }
    void setMPrice(float mPrice) { mPrice_ = mPrice; }

private:
    StreetItem() = default;

    std::optional<std::string> wareId_;
    std::optional<std::string> wareName_;
    std::optional<std::string> image_;
    std::optional<std::string> url_;
    float qhPrice_ = 0;
    float mPrice_ = 0;
};
