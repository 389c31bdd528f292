/*
 * Supplies the display set-up that send uses: progress view shown, cancellable by a tap.
 */
#include "Common/net/ScreenRequest.h"

std::shared_ptr<HVKNetShowSetup> ScreenRequest::blockingShowSet()
{
    auto showSet = HVKNetShowSetup::create();
    showSet->setShowHUD(true);
    showSet->setCanCancel(true);
    return showSet;
}
