#include "platform/uikit/CATransaction.h"

#include "platform/uikit/UIAnimationRegistry.h"

namespace platform {

void CATransaction::begin() { UIAnimationRegistry::shared().beginTransaction(); }

void CATransaction::commit() { UIAnimationRegistry::shared().commitTransaction(); }

void CATransaction::setCompletionBlock(std::function<void()> block)
{
    UIAnimationRegistry::shared().setTransactionCompletion(std::move(block));
}

double CATransaction::animationDuration() { return UIAnimationRegistry::shared().transactionDuration(); }

void CATransaction::setAnimationDuration(double seconds)
{
    UIAnimationRegistry::shared().setTransactionDuration(seconds);
}

bool CATransaction::disableActions() { return UIAnimationRegistry::shared().transactionDisablesActions(); }

void CATransaction::setDisableActions(bool disable)
{
    UIAnimationRegistry::shared().setTransactionDisablesActions(disable);
}

} // namespace platform
