#pragma once

// Where one service request goes and what it carries. The service catalogue (DeliveryNetAPI)
// fills `fullURL` and `params`; the senders (VcNetManager, the notice polling, HVKNetManager) read
// them and merge the extra-parameters block's dictionary over `params` at send time. A sender
// holds the descriptor for the life of its request. Main thread.
//
//   auto setup = DeliveryNetAPI::getHomeInfo();
//   setup->setAdditionalParamsBlock([] { return nlohmann::json { { "page", "2" } }; });

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class HVKRequestSetup {
public:
    using AdditionalParamsBlock = std::function<nlohmann::json()>;

    // init: GET, no time-out, no parameters, a block that adds nothing.
    static std::shared_ptr<HVKRequestSetup> create();

    HVKRequestSetup(const HVKRequestSetup&) = delete;
    HVKRequestSetup& operator=(const HVKRequestSetup&) = delete;

    // 0 names GET, any other value POST.
    long reqeustMethod() const { return reqeustMethod_; }
    void setReqeustMethod(long method) { reqeustMethod_ = method; }
    const std::optional<std::string>& baseURL() const { return baseURL_; }
    void setBaseURL(std::optional<std::string> url) { baseURL_ = std::move(url); }
    const std::optional<std::string>& functionUrl() const { return functionUrl_; }
    void setFunctionUrl(std::optional<std::string> url) { functionUrl_ = std::move(url); }
    const std::optional<std::string>& fullURL() const { return fullURL_; }
    void setFullURL(std::optional<std::string> url) { fullURL_ = std::move(url); }
    // Always a JSON object; anything else set here is taken as an empty one.
    const nlohmann::json& params() const { return params_; }
    void setParams(nlohmann::json params);
    const AdditionalParamsBlock& additionalParamsBlock() const { return additionalParamsBlock_; }
    void setAdditionalParamsBlock(AdditionalParamsBlock block) { additionalParamsBlock_ = std::move(block); }
    double timeOut() const { return timeOut_; }
    void setTimeOut(double seconds) { timeOut_ = seconds; }

    // "GET" when `reqeustMethod` is 0, else "POST".
    std::string requestMethodDesc() const;

    // `params` with the extra-parameters block's entries over it; what every sender sends.
    nlohmann::json mergedParameters() const;

private:
    HVKRequestSetup() = default;

    long reqeustMethod_ = 0;
    std::optional<std::string> baseURL_;
    std::optional<std::string> functionUrl_;
    std::optional<std::string> fullURL_;
    nlohmann::json params_ = nlohmann::json::object();
    AdditionalParamsBlock additionalParamsBlock_ = [] { return nlohmann::json::object(); };
    double timeOut_ = 0;
};
