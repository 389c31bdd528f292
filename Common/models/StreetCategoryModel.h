#pragma once

// The six fields that a product-street category (StreetModel) and its sub-categories
// (StreetKindModel) share, read from the same reply keys. Each of the two classes lists them first
// in its own property table and key map, then adds its own.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/libs/MTLModel.h"

class StreetCategoryModel : public platform::MTLModel {
public:
    // Category name.
    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> name) { name_ = std::move(name); }
    // Address of the category icon.
    const std::optional<std::string>& iconUrl() const { return iconUrl_; }
    void setIconUrl(std::optional<std::string> iconUrl) { iconUrl_ = std::move(iconUrl); }
    const std::optional<std::string>& remark() const { return remark_; }
    void setRemark(std::optional<std::string> remark) { remark_ = std::move(remark); }
    // Category ids of the three levels, passed as `cid1`, `cid2` and `cid3` to the goods-list
    // request.
    const std::optional<std::string>& cid1s() const { return cid1s_; }
    void setCid1s(std::optional<std::string> cid1s) { cid1s_ = std::move(cid1s); }
    const std::optional<std::string>& cid2s() const { return cid2s_; }
    void setCid2s(std::optional<std::string> cid2s) { cid2s_ = std::move(cid2s); }
    const std::optional<std::string>& cid3s() const { return cid3s_; }
    void setCid3s(std::optional<std::string> cid3s) { cid3s_ = std::move(cid3s); }

protected:
    StreetCategoryModel() = default;

    // The shared properties followed by the class's own, in declared order.
    template <class Model>
    static std::vector<platform::MTLProperty<Model>> categoryPropertiesWith(
        std::initializer_list<platform::MTLProperty<Model>> own)
    {
        std::vector<platform::MTLProperty<Model>> table {
            { "name", &StreetCategoryModel::name_ },
            { "iconUrl", &StreetCategoryModel::iconUrl_ },
            { "remark", &StreetCategoryModel::remark_ },
            { "cid1s", &StreetCategoryModel::cid1s_ },
            { "cid2s", &StreetCategoryModel::cid2s_ },
            { "cid3s", &StreetCategoryModel::cid3s_ },
        };
        table.insert(table.end(), own);
        return table;
    }
    // The shared properties' reply keys with the class's own.
    static std::map<std::string, std::string> categoryKeysWith(std::map<std::string, std::string> own);

private:
    std::optional<std::string> name_;
    std::optional<std::string> iconUrl_;
    std::optional<std::string> remark_;
    std::optional<std::string> cid1s_;
    std::optional<std::string> cid2s_;
    std::optional<std::string> cid3s_;
};
