#pragma once

// One customer that the promoter brought in. The paged customer list fills it field by field; the
// key map serves a build through the adapter.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/libs/MTLModel.h"

class ClientDetailModel : public platform::MTLModel {
public:
    static std::shared_ptr<ClientDetailModel> create();

    // MTLJSONSerializing: the properties in declared order and the reply key of each mapped one.
    static const std::vector<platform::MTLProperty<ClientDetailModel>>& properties();
    static const std::map<std::string, std::string>& JSONKeyPathsByPropertyKey();

    // The customer's account name.
    const std::optional<std::string>& qhAccount() const { return qhAccount_; }
    void setQhAccount(std::optional<std::string> qhAccount) { qhAccount_ = std::move(qhAccount); }
    // When the customer was brought in: the list stores "yyyy-MM-dd HH:mm:ss" of the reply's
    // milliseconds since 1970.
    const std::optional<std::string>& createTime() const { return createTime_; }
    void setCreateTime(std::optional<std::string> createTime) { createTime_ = std::move(createTime); }

private:
    ClientDetailModel() = default;

    std::optional<std::string> qhAccount_;
    std::optional<std::string> createTime_;
};
