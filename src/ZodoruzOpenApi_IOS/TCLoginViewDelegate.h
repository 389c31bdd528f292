#pragma once

// What the web login tells the facade: success or failure of one login, named by its serial
// number, and the rotation questions of its window. A failure without an error object is the
// user's own cancellation.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/uikit/UIInterfaceOrientation.h"

class TCLoginViewKit;

class TCLoginViewDelegate {
public:
    virtual ~TCLoginViewDelegate() = default;
    virtual void loginViewKitDidSucceedLogin(const std::shared_ptr<TCLoginViewKit>& /*kit*/,
        const std::optional<std::string>& /*serial*/)
    {
    }
    virtual void loginViewKitDidFailuredWithError(const std::shared_ptr<TCLoginViewKit>& /*kit*/,
        const std::optional<platform::NSError>& /*error*/, const std::optional<std::string>& /*serial*/)
    {
    }
    virtual bool loginViewKitShouldAutorotateToInterfaceOrientation(const std::shared_ptr<TCLoginViewKit>& /*kit*/,
        platform::UIInterfaceOrientation /*orientation*/)
    {
        return true;
    }
    virtual platform::UIInterfaceOrientationMask supportedInterfaceOrientationsWithLoginWebkit(
        const std::shared_ptr<TCLoginViewKit>& /*kit*/)
    {
        return platform::UIInterfaceOrientationMaskAll;
    }
    virtual bool shouldAutorotateWithLoginWebkit(const std::shared_ptr<TCLoginViewKit>& /*kit*/) { return true; }
};
