#pragma once

// A request that comes from Natter to the application (the base of the library's request
// classes): its type and the open id of the Natter user.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class BaseReq {
public:
    static std::shared_ptr<BaseReq> create();
    virtual ~BaseReq() = default;

    int32_t type() const { return type_; }
    void setType(int32_t type) { type_ = type; }
    const std::optional<std::string>& openID() const { return openID_; }
    void setOpenID(std::optional<std::string> openID) { openID_ = std::move(openID); }

protected:
    BaseReq() = default;

private:
    int32_t type_ = 0;
    std::optional<std::string> openID_;
};
