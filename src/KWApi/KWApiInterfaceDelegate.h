#pragma once

// What the KW share side tells the application it hands a URL to: a request from KW, KW's answer
// to a share, and the online status of KW numbers (a dictionary from number to "YES" or "NO").
// The delegate is passed with each call and never kept.

#include <memory>

#include <nlohmann/json.hpp>

class KWBaseReq;
class KWBaseResp;

class KWApiInterfaceDelegate {
public:
    virtual ~KWApiInterfaceDelegate() = default;
    virtual void onReq(const std::shared_ptr<KWBaseReq>& /*req*/) { }
    virtual void onResp(const std::shared_ptr<KWBaseResp>& /*resp*/) { }
    virtual void isOnlineResponse(const nlohmann::json& /*response*/) { }
};
