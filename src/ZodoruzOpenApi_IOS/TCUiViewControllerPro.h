#pragma once

// What an SDK screen shown by `TCUiKit` may take from the facade: data to show, or an open-API
// response. Both are optional; a screen says which it takes through the `respondsTo…` answers.

#include <memory>

#include <nlohmann/json.hpp>

class APIResponse;

class TCUiViewControllerPro {
public:
    virtual ~TCUiViewControllerPro() = default;
    virtual bool setViewControllerData(const nlohmann::json& /*data*/) { return false; }
    virtual bool respondsToSetViewControllerData() const { return false; }
    virtual bool setViewControllerResponse(const std::shared_ptr<APIResponse>& /*response*/) { return false; }
    virtual bool respondsToSetViewControllerResponse() const { return false; }
};
