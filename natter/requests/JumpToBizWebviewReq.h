#pragma once

// The application's request to Natter to open an official account's web page (`webType` 0 is the
// only kind). Carried as Natter's "jumptobizwebview/?" address.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "natter/requests/BaseReq.h"

class JumpToBizWebviewReq final : public BaseReq {
public:
    static std::shared_ptr<JumpToBizWebviewReq> create();

    int32_t webType() const { return webType_; }
    void setWebType(int32_t webType) { webType_ = webType; }
    const std::optional<std::string>& tousrname() const { return tousrname_; }
    void setTousrname(std::optional<std::string> tousrname) { tousrname_ = std::move(tousrname); }
    const std::optional<std::string>& extMsg() const { return extMsg_; }
    void setExtMsg(std::optional<std::string> extMsg) { extMsg_ = std::move(extMsg); }

private:
    JumpToBizWebviewReq() = default;

    int32_t webType_ = 0;
    std::optional<std::string> tousrname_;
    std::optional<std::string> extMsg_;
};
