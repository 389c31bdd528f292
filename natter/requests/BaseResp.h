#pragma once

// A response from Natter to a request of the application (the base of the library's response
// classes). `errCode` 0 means the request was done.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class BaseResp {
public:
    static std::shared_ptr<BaseResp> create();
    virtual ~BaseResp() = default;

    int32_t errCode() const { return errCode_; }
    void setErrCode(int32_t errCode) { errCode_ = errCode; }
    const std::optional<std::string>& errStr() const { return errStr_; }
    void setErrStr(std::optional<std::string> errStr) { errStr_ = std::move(errStr); }
    int32_t type() const { return type_; }
    void setType(int32_t type) { type_ = type; }

protected:
    BaseResp() = default;

private:
    int32_t errCode_ = 0;
    std::optional<std::string> errStr_;
    int32_t type_ = 0;
};
