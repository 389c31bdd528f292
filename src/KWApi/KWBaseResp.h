#pragma once

// KW's answer to something the application sent (the base of the share side's response classes).
// It is not the Natter library's `BaseResp`: an application that tells the two apart by class
// sees a KW answer as "not a Natter response". `result` 0 means done.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KWBaseResp {
public:
    static std::shared_ptr<KWBaseResp> create();
    virtual ~KWBaseResp() = default;
    KWBaseResp(const KWBaseResp&) = delete;
    KWBaseResp& operator=(const KWBaseResp&) = delete;

    int32_t type() const { return type_; }
    void setType(int32_t type) { type_ = type; }
    const std::optional<std::string>& result() const { return result_; }
    void setResult(std::optional<std::string> result) { result_ = std::move(result); }
    const std::optional<std::string>& errorDescription() const { return errorDescription_; }
    void setErrorDescription(std::optional<std::string> text) { errorDescription_ = std::move(text); }

protected:
    KWBaseResp() = default;

private:
    int32_t type_ = 0;
    std::optional<std::string> result_;
    std::optional<std::string> errorDescription_;
};
