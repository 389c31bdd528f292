#pragma once

// How a screen wants one request shown while it runs and, for the batch runner, what to do with
// its outcome. VcNetManager reads `showHUD` and `canCancel`: while any of its running requests has
// `showHUD`, one progress view covers the screen, and a tap on it cancels the running requests
// that have both. HVKNetManager spins `indicator` and calls `finishBlock` or `failBlock`.
// The indicator and the empty view are the screen's, held weakly. Main thread.

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/foundation/NSError.h"

namespace platform {
class UIView;
}

class HVKIndicatorView;

class HVKNetShowSetup {
public:
    using FinishBlock = std::function<void(const nlohmann::json& reply)>;
    using FailBlock = std::function<void(const platform::NSError& error)>;

    // init: no progress view, cancellable, no alert.
    static std::shared_ptr<HVKNetShowSetup> create();

    HVKNetShowSetup(const HVKNetShowSetup&) = delete;
    HVKNetShowSetup& operator=(const HVKNetShowSetup&) = delete;

    const FinishBlock& finishBlock() const { return finishBlock_; }
    void setFinishBlock(FinishBlock block) { finishBlock_ = std::move(block); }
    const FailBlock& failBlock() const { return failBlock_; }
    void setFailBlock(FailBlock block) { failBlock_ = std::move(block); }
    bool showHUD() const { return showHUD_; }
    void setShowHUD(bool show) { showHUD_ = show; }
    std::shared_ptr<HVKIndicatorView> indicator() const { return indicator_.lock(); }
    void setIndicator(std::weak_ptr<HVKIndicatorView> indicator) { indicator_ = std::move(indicator); }
    std::shared_ptr<platform::UIView> emptyView() const { return emptyView_.lock(); }
    void setEmptyView(std::weak_ptr<platform::UIView> view) { emptyView_ = std::move(view); }
    bool canCancel() const { return canCancel_; }
    void setCanCancel(bool canCancel) { canCancel_ = canCancel; }
    bool ifNeedAlertError() const { return ifNeedAlertError_; }
    void setIfNeedAlertError(bool alert) { ifNeedAlertError_ = alert; }

private:
    HVKNetShowSetup() = default;

    FinishBlock finishBlock_;
    FailBlock failBlock_;
    bool showHUD_ = false;
    std::weak_ptr<HVKIndicatorView> indicator_;
    std::weak_ptr<platform::UIView> emptyView_;
    bool canCancel_ = true;
    bool ifNeedAlertError_ = false;
};
