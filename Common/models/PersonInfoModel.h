#pragma once

// The promoter's personal data, from the `data` dictionary of the person-info reply: the profile
// tab shows the name and cooperation point, "我的信息" all of it. Each text keeps the safe
// accessor's reading (absent when the key is missing or null); an area list keeps its texts and
// numbers, in order, and skips anything else.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class PersonInfoModel {
public:
    // No model unless the reply is a success that carries a dictionary.
    static std::optional<PersonInfoModel> modelWithReply(const std::optional<nlohmann::json>& reply);

    const std::optional<std::string>& staffName() const { return staffName_; }
    const std::optional<std::string>& qhAccount() const { return qhAccount_; }
    const std::optional<std::string>& phone() const { return phone_; }
    const std::optional<std::string>& cooperationName() const { return cooperationName_; }
    const std::optional<std::string>& cooperationCode() const { return cooperationCode_; }
    const std::vector<std::string>& deliveryAreas() const { return deliveryAreas_; }
    const std::vector<std::string>& promotionAreas() const { return promotionAreas_; }

private:
    std::optional<std::string> staffName_;
    std::optional<std::string> qhAccount_;
    std::optional<std::string> phone_;
    std::optional<std::string> cooperationName_;
    std::optional<std::string> cooperationCode_;
    std::vector<std::string> deliveryAreas_;
    std::vector<std::string> promotionAreas_;
};
