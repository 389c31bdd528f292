#pragma once

// What the Natter library tells the application it hands a URL to: a request that came from
// Natter, or the response to one of the application's requests. Both are optional. The delegate
// is passed with each call and never kept.

#include <memory>

class BaseReq;
class BaseResp;

class NTApiDelegate {
public:
    virtual ~NTApiDelegate() = default;
    virtual void onReq(const std::shared_ptr<BaseReq>& /*req*/) { }
    virtual void onResp(const std::shared_ptr<BaseResp>& /*resp*/) { }
};
